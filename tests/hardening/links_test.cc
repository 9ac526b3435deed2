// Symbolic links in the way of extraction and of a new archive: a link to a
// directory among the parts of an entry's name, and links planted at the
// names of the scratch file and of the new archive. Nothing is ever written
// through them, and nothing outside the directory changes. Also extraction
// over a file on another mount, where the scratch file must be made.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/archive/archive_builder.h"
#include "tests/hardening/hardening_fixture.h"

namespace kelvo::hardening {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

// WORK is the current directory of the runs; OUTSIDE, next to it, holds the
// victim that a link leads to.
class LinksTest : public HardeningTest {
 protected:
  void SetUp() override {
    Dir().WriteFile("OUTSIDE/VICTIM.TXT", "victim");
    Dir().MakeDir("WORK");
  }
  std::string Work() { return Dir().PathOf("WORK"); }
  void Link(const std::string& rel, const std::string& target) {
    fs::create_symlink(target, Dir().PathOf("WORK/" + rel));
  }
  bool IsLink(const std::string& rel) { return fs::is_symlink(Dir().PathOf("WORK/" + rel)); }
  void ExpectVictimUntouched() {
    EXPECT_EQ(Dir().ReadFile("OUTSIDE/VICTIM.TXT"), "victim");
    EXPECT_EQ(Dir().List("OUTSIDE"), std::vector<std::string>{"VICTIM.TXT"});
  }
};

// SUB -> ../OUTSIDE: the entries SUB\VICTIM.TXT and SUB\NEW\F.TXT would be
// written outside. They are unsafe names, skipped without a question and
// without a directory made for them; the other entries are extracted. The
// self-extractor, which shares the code, does the same.
TEST_F(LinksTest, ALinkAmongTheDirectoriesOfANameMakesItUnsafe) {
  Dir().WriteFile("STAGE/SUB/VICTIM.TXT", "overwritten");
  Dir().WriteFile("STAGE/SUB/NEW/F.TXT", "planted");
  Dir().WriteFile("STAGE/OK.TXT", "ok");
  Kelvo({"a", "/r", "..\\WORK\\ARC", "*.*"}, Dir().PathOf("STAGE"));
  Kelvo({"s", "/r", "..\\WORK\\ARC", "*.*"}, Dir().PathOf("STAGE"));
  const bool sfx = Dir().ReadFile("WORK/ARC.EXE").rfind("MZ", 0) == 0;
  Link("SUB", "../OUTSIDE");

  struct Case {
    std::vector<std::string> args;
    bool selfExtract;
  } cases[] = {
      {{"x", "/y", "ARC"}, false},
      {{"x", "ARC"}, false},  // no question may be asked (standard input answers Quit)
      {{"e", "/y", "ARC"}, false},
      {{"x"}, true},
  };
  for (const Case& c : cases) {
    if (c.selfExtract && !sfx) continue;
    SCOPED_TRACE(c.args[0] + (c.selfExtract ? " of ARC.EXE" : ""));
    fs::remove(Dir().PathOf("WORK/OK.TXT"));
    e2e::RunResult r;
    if (c.selfExtract) {
      Dir().MakeDir("TMP");
      r = Checked(Run("/bin/sh", {.args = {Dir().PathOf("WORK/ARC.EXE"), "x"}, .cwd = Work(),
                                  .env = {"TMPDIR=" + Dir().PathOf("TMP")}}),
                  2);
    } else {
      r = KelvoEnding(2, c.args, Work());
    }
    EXPECT_THAT(r.out, HasSubstr("SUB\\VICTIM.TXT"));
    int unsafe = 0;
    for (const std::string& line : e2e::Lines(r.out))
      if (line.find("Skipped.Unsafe name.") != std::string::npos) ++unsafe;
    EXPECT_EQ(unsafe, 2) << r.out;
    EXPECT_THAT(r.console, Not(HasSubstr("Create?")));
    EXPECT_THAT(r.console, Not(HasSubstr("Overwrite?")));
    EXPECT_EQ(Dir().ReadFile("WORK/OK.TXT"), "ok");
    ExpectVictimUntouched();
    EXPECT_TRUE(IsLink("SUB"));
  }
  EXPECT_TRUE(NoLeftovers());
}

// A link planted at the scratch file's old fixed name leads nowhere: the
// scratch file is made new, under a name of its own, and never through a
// link.
TEST_F(LinksTest, ALinkAtTheScratchNameIsNotWrittenThrough) {
  testing::ArchiveBuilder().Header().Stored("OK.TXT", "ok").WriteTo(Dir().PathOf("WORK/ARC.KLV"));
  Link("VERDAN.\xE2\x88\x9A" "CF", "../OUTSIDE/VICTIM.TXT");  // VERDAN.<0xFB>CF
  e2e::RunResult r = Kelvo({"x", "/y", "ARC"}, Work());
  EXPECT_THAT(r.out, HasSubstr("CRC OK."));
  EXPECT_EQ(Dir().ReadFile("WORK/OK.TXT"), "ok");
  ExpectVictimUntouched();
}

// A link planted at the new archive's name: the new archive cannot be made
// there, and the run says so (a write error) instead of writing through it.
// The archive stays a regular file, as it was, or is not made at all.
TEST_F(LinksTest, ALinkAtTheNewArchiveNameIsNotWrittenThrough) {
  Dir().WriteFile("WORK/A.TXT", Text(3000));
  Dir().WriteFile("WORK/B.TXT", "b");
  Kelvo({"a", "ARC", "A.TXT"}, Work());
  const std::string before = Dir().ReadFile("WORK/ARC.KLV");
  Link("ARC." + TempExtension, "../OUTSIDE/VICTIM.TXT");
  Link("NEW." + TempExtension, "../OUTSIDE/VICTIM.TXT");
  Link("GONE." + TempExtension, "../OUTSIDE/NOT_THERE.TXT");
  struct Case {
    std::vector<std::string> args;
    std::string archive;
  } cases[] = {
      {{"a", "ARC", "B.TXT"}, "ARC.KLV"},
      {{"d", "ARC", "A.TXT"}, "ARC.KLV"},
      {{"a", "NEW", "B.TXT"}, "NEW.KLV"},
      {{"a", "GONE", "B.TXT"}, "GONE.KLV"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    e2e::RunResult r = KelvoEnding(101, c.args, Work());
    EXPECT_THAT(r.out, HasSubstr("Disk write error.\nTime of work: "));
    ExpectVictimUntouched();
    EXPECT_EQ(Dir().ReadFile("WORK/B.TXT"), "b");
    EXPECT_TRUE(IsLink(c.args[1] + "." + TempExtension));
    if (c.archive == "ARC.KLV") {
      EXPECT_FALSE(IsLink("ARC.KLV"));
      EXPECT_EQ(Dir().ReadFile("WORK/ARC.KLV"), before);
    } else {
      EXPECT_FALSE(Dir().Exists("WORK/" + c.archive));
    }
  }
}

// Extracting over a file in a directory that is another mount: the scratch
// file is made beside the file it replaces, so the replacement never crosses
// file systems.
TEST_F(LinksTest, ExtractingOverAFileOnAnotherMount) {
  testing::ArchiveBuilder()
      .Header()
      .Stored("MNT\\OLD.TXT", "new contents")
      .Stored("MNT\\NEW.TXT", "a new file")
      .Stored("HERE.TXT", "here")
      .WriteTo(Dir().PathOf("WORK/ARC.KLV"));
  SmallDisk disk(Dir().PathOf("WORK/MNT"), 256);
  if (!disk.ok()) GTEST_SKIP() << disk.why();
  Dir().WriteFile("WORK/MNT/OLD.TXT", "old contents");
  e2e::RunResult r = Kelvo({"x", "/y", "ARC"}, Work());
  EXPECT_THAT(r.out, Not(HasSubstr("Disk write error.")));
  EXPECT_THAT(r.out, HasSubstr("Extracted 3 file(s) \n"));
  EXPECT_EQ(Dir().ReadFile("WORK/MNT/OLD.TXT"), "new contents");
  EXPECT_EQ(Dir().ReadFile("WORK/MNT/NEW.TXT"), "a new file");
  EXPECT_EQ(Dir().ReadFile("WORK/HERE.TXT"), "here");
  EXPECT_TRUE(NoLeftovers());
}

}  // namespace
}  // namespace kelvo::hardening
