// Self-extracting archives written by the archiver: kelvo s puts the image in
// front with its length at offset 18 and makes the file runnable; the result
// runs in a directory with nothing of the build around it. An archive behind
// a foreign "MZ" prefix of another length is read, and rewritten with our
// stub by an update.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "tests/sfx/sfx_fixture.h"

namespace kelvo::sfx_test {
namespace {

using testing::ArchiveBuilder;
using ::testing::HasSubstr;

class SfxArchiverTest : public SfxTest {
 protected:
  e2e::RunResult Kelvo(std::vector<std::string> args, const char* program = "kelvo") {
    e2e::RunResult r = Run(e2e::RequireProgram(program), {.args = std::move(args)});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    return r;
  }
  static std::string Tail(const std::string& bytes) { return bytes.substr(ImageBytes().size()); }
};

TEST_F(SfxArchiverTest, CommandSWritesARunnableSelfExtractingArchive) {
  const std::string text = "first line\r\nsecond line\r\n";
  std::string big;
  for (int i = 0; i < 4000; ++i) big += "line " + std::to_string(i * 7919 % 1000) + "\r\n";
  Dir().WriteFile("A.TXT", text);
  Dir().WriteFile("BIG.TXT", big);
  Dir().SetMtime("BIG.TXT", 1998, 2, 3, 4, 5, 6);
  Kelvo({"s", "FOO", "*.TXT"});

  const std::string archive = Dir().ReadFile("FOO.EXE");
  ASSERT_GT(archive.size(), ImageBytes().size() + 8);
  EXPECT_EQ(archive.substr(0, ImageBytes().size()), ImageBytes());
  EXPECT_EQ(WordAt18(archive), ImageBytes().size());
  EXPECT_EQ(Tail(archive).substr(0, 3), std::string("\x37\x04\x10", 3));
  struct stat st;
  ASSERT_EQ(stat(Dir().PathOf("FOO.EXE").c_str(), &st), 0);
  EXPECT_NE(st.st_mode & S_IXUSR, 0u) << "runnable at once";
  EXPECT_THAT(Kelvo({"l", "FOO.EXE"}).out, HasSubstr(" BIG.TXT"));

  // In a clean directory, nothing of the build around it.
  e2e::TempDir clean;
  std::string copy = clean.PathOf("FOO.EXE");
  clean.WriteFile("FOO.EXE", archive);
  chmod(copy.c_str(), 0755);
  e2e::RunOptions options = SfxOptions("FOO.EXE", {"x"}, false);
  options.cwd = clean.Path();
  e2e::RunResult x = Run("/bin/sh", options);
  CheckClean(x);
  EXPECT_THAT(x.out, HasSubstr("Extracted 2 file(s) \n"));
  EXPECT_EQ(clean.ReadFile("A.TXT"), text);
  EXPECT_EQ(clean.ReadFile("BIG.TXT"), big);
  EXPECT_EQ(clean.Mtime("BIG.TXT"), Dir().Mtime("BIG.TXT"));

  options = SfxOptions("FOO.EXE", {"t"}, false);
  options.cwd = clean.Path();
  e2e::RunResult t = Run("/bin/sh", options);
  CheckClean(t);
  EXPECT_THAT(t.out, HasSubstr("Testing:      BIG.TXT  CRC OK.  \n"));
  EXPECT_THAT(t.out, HasSubstr("Tested 2 file(s) \n"));
}

TEST_F(SfxArchiverTest, ForeignPrefixIsReadAndReplacedByOurStubOnUpdate) {
  ArchiveBuilder a;
  a.SfxPrefix(777).Header().Stored("OLD.TXT", "old entry");
  const testing::Bytes& b = a.bytes();
  Dir().WriteFile("FOO.EXE", std::string(b.begin(), b.end()));
  EXPECT_THAT(Kelvo({"l", "FOO.EXE"}).out, HasSubstr(" OLD.TXT"));

  Dir().WriteFile("NEW.TXT", "new entry");
  Kelvo({"a", "FOO.EXE", "NEW.TXT"});
  const std::string archive = Dir().ReadFile("FOO.EXE");
  EXPECT_EQ(archive.substr(0, ImageBytes().size()), ImageBytes());
  e2e::RunResult l = RunSfx("FOO.EXE", {"l"});
  EXPECT_THAT(l.out, HasSubstr(" OLD.TXT"));
  EXPECT_THAT(l.out, HasSubstr(" NEW.TXT"));
  EXPECT_THAT(l.out, HasSubstr("   2 file(s) "));
}

#ifdef KELVO_SFX_IMAGE_RU
// Deleting from a self-extracting archive rewrites it behind the stub of the
// archiver's own edition, whichever edition's stub it had: each archiver
// gives the library's writer the image it holds.
TEST_F(SfxArchiverTest, DeletingPutsTheStubOfTheArchiversOwnEdition) {
  std::ifstream in(KELVO_SFX_IMAGE_RU, std::ios::binary);
  const std::string russian((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(russian.empty());
  Dir().WriteFile("A.TXT", "first");
  Dir().WriteFile("B.TXT", "second");
  struct Case {
    const char* maker;
    const char* deleter;
    const std::string& image;
  } cases[] = {{"kelvo", "kelvo", ImageBytes()},
               {"kelvo", "kelvo-ru", russian},
               {"kelvo-ru", "kelvo", ImageBytes()},
               {"kelvo-ru", "kelvo-ru", russian}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.maker) + " then " + c.deleter);
    Kelvo({"s", "FOO", "*.TXT"}, c.maker);
    Kelvo({"d", "FOO.EXE", "B.TXT"}, c.deleter);
    const std::string archive = Dir().ReadFile("FOO.EXE");
    EXPECT_EQ(archive.substr(0, c.image.size()), c.image);
    EXPECT_EQ(WordAt18(archive), c.image.size());
    e2e::RunResult l = RunSfx("FOO.EXE", {"l"});
    EXPECT_THAT(l.out, HasSubstr(" A.TXT"));
    EXPECT_THAT(l.out, ::testing::Not(HasSubstr(" B.TXT")));
    std::remove(Dir().PathOf("FOO.EXE").c_str());
  }
}
#endif

}  // namespace
}  // namespace kelvo::sfx_test
