// The self-extractor image: its header word, its first line as a shell
// assignment, its agreement with the copy compiled into the archiver, and the
// launcher run without an archive behind it, from a truncated copy, and with
// a temporary directory that does not allow running programs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "sfx/sfx_image.h"
#include "tests/sfx/sfx_fixture.h"

namespace kelvo::sfx_test {
namespace {

using ::testing::HasSubstr;

TEST(SfxImageTest, BeginsWithAnAssignmentHoldingItsLengthAtOffset18) {
  const std::string& image = ImageBytes();
  ASSERT_GT(image.size(), 22u);
  EXPECT_LE(image.size(), 65535u);
  EXPECT_EQ(image.substr(0, 4), "MZ='");
  EXPECT_EQ(WordAt18(image), image.size());
  // Neither byte of the word may end the string, split the line or make a
  // shell take the file for a binary (a control character in line 1).
  for (int i : {18, 19}) {
    uint8_t b = uint8_t(image[i]);
    EXPECT_GE(b, 0x20) << i;
    EXPECT_NE(b, 0x7F) << i;
    EXPECT_NE(b, '\'') << i;
  }
  EXPECT_EQ(image.substr(20, 2), "'\n");
  EXPECT_LT(image.find("\nexit 101\n"), image.find('\0')) << "the launcher ends before any binary";
}

TEST(SfxImageTest, ArchiverWritesExactlyTheBuiltImage) {
  const std::string& image = ImageBytes();
  ASSERT_EQ(SfxImage().size(), image.size());
  EXPECT_EQ(std::memcmp(SfxImage().data(), image.data(), image.size()), 0);
}

class SfxLauncherTest : public SfxTest {};

TEST_F(SfxLauncherTest, ImageAloneEndsWithTheMessageOfCode100) {
  MakeSfxBytes("ALONE.EXE", ImageBytes());
  for (const char* command : {"l", "x", "t"}) {
    e2e::RunResult r = RunSfx("ALONE.EXE", {command}, 100);
    EXPECT_EQ(r.out, std::string(Banner) + "Run-Time error # 100.\n\n") << command;
  }
  EXPECT_EQ(Dir().List(), std::vector<std::string>{"ALONE.EXE"});
}

TEST_F(SfxLauncherTest, RunsWithShAndWithAnyName) {
  MakeSfx("FOO.EXE", testing::ArchiveBuilder().Header().Stored("A.TXT", "abc"));
  e2e::RunResult bySh = Run("/bin/sh", InDir({.args = {"FOO.EXE", "l"},
                                              .env = {"TMPDIR=" + LauncherTmp().Path()}}));
  CheckClean(bySh);
  EXPECT_THAT(bySh.out, HasSubstr(" A.TXT"));
  // A renamed copy opens itself under its new name.
  MakeSfxBytes("OTHER.EXE", Dir().ReadFile("FOO.EXE"));
  Dir().WriteFile("FOO.EXE", "gone");
  e2e::RunResult renamed = RunSfx("OTHER.EXE", {"l"});
  EXPECT_THAT(renamed.out, HasSubstr(" A.TXT"));
  EXPECT_THAT(RunSfx("OTHER.EXE", {"?"}).out, HasSubstr("Usage:   OTHER.EXE [command]"));
}

TEST_F(SfxLauncherTest, TruncatedStubIsReportedAndNothingRuns) {
  MakeSfxBytes("CUT.EXE", ImageBytes().substr(0, ImageBytes().size() / 2));
  // A failure to write a runnable extractor anywhere: 101, as a failed write.
  e2e::RunResult r = RunSfx("CUT.EXE", {"x"}, 101);
  EXPECT_EQ(r.out, "");
  EXPECT_THAT(r.err, HasSubstr("cannot unpack the extractor"));
}

// A temporary directory mounted without exec permission: the launcher goes
// on to the next place. The mounts are made in a private mount namespace,
// so nothing outside the test sees them.
TEST_F(SfxLauncherTest, TemporaryPlaceWithoutExecIsPassedOver) {
  MakeSfx("FOO.EXE", testing::ArchiveBuilder().Header().Stored("A.TXT", "abc"));
  Dir().MakeDir("noexec");
  const char* script =
      "mount -t tmpfs -o noexec tmpfs noexec || exit 77\n"
      "mount -t tmpfs tmpfs /tmp || exit 77\n"  // an empty /tmp of our own
      "TMPDIR=noexec sh ./FOO.EXE l\n"
      "echo \"[left:$(ls -A noexec /tmp | grep kelvosfx)]\"\n";
  e2e::RunResult r = Run("/usr/bin/unshare", InDir({.args = {"-m", "sh", "-c", script}}));
  if (r.status == 77 || r.status == 1 || r.err.find("unshare") != std::string::npos)
    GTEST_SKIP() << "no private mount namespace here: " << r.err;
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr(" A.TXT"));
  EXPECT_THAT(r.out, HasSubstr("[left:]"));
  EXPECT_THAT(r.err, ::testing::Not(HasSubstr("denied")));
}

#ifdef KELVO_SFX_IMAGE_RU
// The Russian stub: its own image of its own length, the day before the month
// in its listing, and its run-time error text.
TEST_F(SfxLauncherTest, RussianStubListsDayFirstAndReportsInItsTexts) {
  std::ifstream in(KELVO_SFX_IMAGE_RU, std::ios::binary);
  std::string image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(image.size(), 22u);
  EXPECT_EQ(WordAt18(image), image.size());
  EXPECT_GE(uint8_t(image[18]), 0x20);
  EXPECT_GE(uint8_t(image[19]), 0x20);
  testing::EntrySpec e;
  e.name = "DOCS\\README.TXT";
  e.contents = testing::ToBytes("read me");
  e.data = e.contents;
  e.fileTime = testing::DosTime(1993, 3, 7, 9, 5, 0);
  testing::ArchiveBuilder a;
  a.Header().Entry(e);
  MakeSfxBytes("RU.EXE", image + std::string(a.bytes().begin(), a.bytes().end()));
  e2e::RunResult l = RunSfx("RU.EXE", {"l"});
  EXPECT_THAT(l.out, HasSubstr("+README.TXT         7       7 07/03/1993 09:05\n"));
  EXPECT_THAT(l.out, HasSubstr("    ФАЙЛ     "));
  // The Russian archiver times every entry; its stub shows no times.
  e2e::RunResult t = RunSfx("RU.EXE", {"t"});
  EXPECT_THAT(t.out, HasSubstr("Проверка: DOCS\\README.TXT  CRC верна.  \nПроверено 1 файл(ов) \n"));
  EXPECT_THAT(t.out, ::testing::Not(HasSubstr("сек.")));
  MakeSfxBytes("ALONE.EXE", image);
  EXPECT_THAT(RunSfx("ALONE.EXE", {"l"}, 100).out,
              ::testing::EndsWith("Ошибка времени выполнения No 100.\n\n"));
}
#endif

}  // namespace
}  // namespace kelvo::sfx_test
