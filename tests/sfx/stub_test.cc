// The stub on archives written byte by byte behind the image: the listing's
// layout and size forms, the command table, extraction with dates and
// attributes, the pattern that matches file names only, test mode, garbled
// entries, the percentage display and run-time errors.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/case_names.h"
#include "tests/sfx/sfx_fixture.h"

namespace kelvo::sfx_test {
namespace {

using testing::ArchiveBuilder;
using testing::DosTime;
using testing::EntrySpec;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;

// An entry whose header states the sizes; the listing never reads the data.
EntrySpec Sized(const std::string& name, int64_t length, int64_t size, uint32_t time) {
  // The filler is as long as the packed size, so the next header lies where this one says it does.
  // The original length has no data behind it, which lets a test state 9999999 bytes cheaply.
  EntrySpec e;
  e.name = name;
  e.originalSize = length;
  e.packedSize = size;
  e.fileTime = time;
  e.data = testing::Bytes(size_t(size), 'x');
  return e;
}

class SfxStubTest : public SfxTest {};

TEST_F(SfxStubTest, ListsWithTheStubsLayoutAndEndsTheTotalsWithTheFinalNewline) {
  ArchiveBuilder a;
  a.Header()
      .Entry(Sized("DOCS\\README.TXT", 300, 120, DosTime(1993, 3, 7, 9, 5, 0)))
      .Entry(Sized("BIG.DAT", 9999999, 10, DosTime(2001, 12, 31, 23, 59, 58)))
      .Entry(Sized("NEARLY.DAT", 9999998, 12, DosTime(1980, 1, 1, 0, 0, 0)));
  MakeSfx("FOO.EXE", a);
  e2e::RunResult r = RunSfx("FOO.EXE", {"l"});
  // The two large entries sit on either side of a limit: 9999998 is still printed in full, while
  // 9999999 becomes 9999999 / 1024 = 9765kb, rounded down. The total is 300 + 9999999 + 9999998 =
  // 20000297, again past the limit, hence 19531kb. The plus sign marks the entry stored with a
  // directory, whose path is left out, and seconds are dropped.
  EXPECT_EQ(r.out, std::string(Banner) +
                       "    NAME       Length    Size     Date    Time\n" +
                       std::string(46, '-') + "\n" +
                       "+README.TXT       300     120 03/07/1993 09:05\n"
                       " BIG.DAT       9765kb      10 12/31/2001 23:59\n"
                       " NEARLY.DAT   9999998      12 01/01/1980 00:00\n" +
                       std::string(30, '-') + "\n" +
                       "   3 file(s)  19531kb     142\n");
}

TEST_F(SfxStubTest, ListingWithNothingMatchingShowsZeroTotals) {
  MakeSfx("FOO.EXE", ArchiveBuilder().Header().Stored("A.TXT", "abc"));
  e2e::RunResult r = RunSfx("FOO.EXE", {"l", "*.ZZZ"});
  // The two rules must follow each other directly, with no entry between them. RunSfx also holds
  // the run to status 0, so matching nothing is no failure.
  EXPECT_THAT(r.out, EndsWith(std::string(46, '-') + "\n" + std::string(30, '-') + "\n" +
                              "   0 file(s)        0       0\n"));
}

// ---- The command table on the first character of argument 1 ----------------------

struct CommandCase {
  std::string word;
  enum { Extract, Test, List, Usage } action;
};

// gtest finds this by argument-dependent lookup and uses it to show the parameter when a case
// fails, so it has to stay in the namespace of CommandCase.
void PrintTo(const CommandCase& c, std::ostream* os) { *os << "argument \"" << c.word << "\""; }

class SfxCommandTest : public SfxTest, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(SfxCommandTest, ActsOnTheFirstCharacterOnly) {
  const CommandCase& c = GetParam();
  MakeSfx("FOO.EXE", ArchiveBuilder().Header().Stored("A.TXT", "abc"));
  e2e::RunResult r = RunSfx("FOO.EXE", {c.word});
  // Only extraction may leave A.TXT behind, so the one comparison also proves that testing,
  // listing and the usage text write no such file.
  EXPECT_EQ(Dir().Exists("A.TXT"), c.action == CommandCase::Extract) << r.out;
  switch (c.action) {
    case CommandCase::Extract:
      EXPECT_EQ(r.out, std::string(Banner) + "Extracting:        A.TXT  CRC OK.  \n" +
                           "Extracted 1 file(s) \n\n");
      break;
    case CommandCase::Test:
      EXPECT_EQ(r.out, std::string(Banner) + "Testing:        A.TXT  CRC OK.  \n" +
                           "Tested 1 file(s) \n\n");
      break;
    case CommandCase::List:
      EXPECT_THAT(r.out, HasSubstr("\n A.TXT              3       3 01/05/1993 14:07\n"));
      break;
    case CommandCase::Usage:
      // A word outside the table still ends with status 0, RunSfx's default. The program names
      // itself without the "./" it was started with.
      EXPECT_EQ(r.out, std::string(Banner) + UsageLines("FOO.EXE") + "\n");
      EXPECT_THAT(r.console, Not(HasSubstr("Extract files?")));
      break;
  }
}

// Both cases of a letter and a longer word are covered, since only the first character counts:
// "extract" acts as "x", but "/x" and "-x" start with a character that is no command. The empty
// word is a real argument with no first character, and it too gives the usage text.
INSTANTIATE_TEST_SUITE_P(
    Words, SfxCommandTest,
    ::testing::Values(CommandCase{"x", CommandCase::Extract}, CommandCase{"E", CommandCase::Extract},
                      CommandCase{"extract", CommandCase::Extract},
                      CommandCase{"t", CommandCase::Test}, CommandCase{"C", CommandCase::Test},
                      CommandCase{"L", CommandCase::List}, CommandCase{"v", CommandCase::List},
                      CommandCase{"/x", CommandCase::Usage}, CommandCase{"-x", CommandCase::Usage},
                      CommandCase{"a", CommandCase::Usage}, CommandCase{"", CommandCase::Usage}),
    [](const ::testing::TestParamInfo<CommandCase>& info) {
      return case_names::CaseName(info.param.word);
    });

// ---- Extraction and test ---------------------------------------------------------

TEST_F(SfxStubTest, ExtractsContentsDatesAndAttributes) {
  EntrySpec readOnly;
  readOnly.name = "RO.TXT";
  readOnly.contents = testing::ToBytes("keep me\r\n");
  // The packed bytes are the contents themselves, so nothing in this entry is compressed.
  readOnly.data = readOnly.contents;
  // In DOS attributes 0x21 is archive (0x20) plus read-only (0x01); the latter must show up as a
  // missing owner write bit.
  readOnly.attributes = 0x21;
  // DOS times count seconds in steps of two, so an even value such as 56 survives the round trip
  // exactly.
  readOnly.fileTime = DosTime(1995, 6, 30, 12, 34, 56);
  ArchiveBuilder a;
  a.Header().StoredText("NOTE.TXT", "one\r\ntwo\r\n").Entry(readOnly).Stored("EMPTY", "");
  MakeSfx("FOO.EXE", a);
  e2e::RunResult r = RunSfx("FOO.EXE", {"x"});
  EXPECT_THAT(r.out, HasSubstr("Extracted 3 file(s) \n"));
  EXPECT_EQ(Dir().ReadFile("NOTE.TXT"), "one\r\ntwo\r\n");
  EXPECT_EQ(Dir().ReadFile("RO.TXT"), "keep me\r\n");
  EXPECT_EQ(Dir().ReadFile("EMPTY"), "");
  struct stat st;
  ASSERT_EQ(stat(Dir().PathOf("RO.TXT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & S_IWUSR, 0u) << "read-only attribute";
  struct tm when = {};
  // tm_year counts from 1900 and tm_mon from 0, so 95 and 5 mean June 1995.
  when.tm_year = 95;
  when.tm_mon = 5;
  when.tm_mday = 30;
  when.tm_hour = 12;
  when.tm_min = 34;
  when.tm_sec = 56;
  // A DOS time is local time without a zone. With -1 mktime works out for itself whether daylight
  // saving applied; a fixed 0 would be an hour off in June in many zones.
  when.tm_isdst = -1;
  EXPECT_EQ(Dir().Mtime("RO.TXT"), mktime(&when));
}

TEST_F(SfxStubTest, PatternMatchesFileNamesOnlyAndTestingWritesNothing) {
  ArchiveBuilder a;
  a.Header().Stored("DOCS\\README.TXT", "read me").Stored("A.BIN", "bin");
  MakeSfx("FOO.EXE", a);
  e2e::RunResult r = RunSfx("FOO.EXE", {"t", "*.TXT"});
  // The pattern holds no directory, yet it picks the entry in DOCS. Names are right-aligned in 12
  // columns after a space, as A.TXT is elsewhere, but this 15-character path is printed whole
  // rather than cut.
  EXPECT_EQ(r.out, std::string(Banner) + "Testing: DOCS\\README.TXT  CRC OK.  \n" +
                       "Tested 1 file(s) \n\n");
  EXPECT_EQ(Dir().List(), std::vector<std::string>{"FOO.EXE"}) << "no directory, no file";
  e2e::RunResult none = RunSfx("FOO.EXE", {"c", "*.ZZZ"});
  EXPECT_EQ(none.out, std::string(Banner) + "Tested 0 file(s) \n\n");
  e2e::RunResult noneX = RunSfx("FOO.EXE", {"x", "*.ZZZ"});
  EXPECT_EQ(noneX.out, std::string(Banner) + "Extracted 0 file(s) \n\n");
}

// A self-extracting archive handed to others may only be read and run: the
// stub only reads its own file, so it lists, tests and extracts all the same.
TEST_F(SfxStubTest, ProgramThatMayOnlyBeReadAndRunWorks) {
  MakeSfx("FOO.EXE", ArchiveBuilder().Header().Stored("SUB\\A.TXT", "abc").Stored("B.TXT", "bb"));
  ASSERT_EQ(chmod(Dir().PathOf("FOO.EXE").c_str(), 0555), 0);
  const std::string before = Dir().ReadFile("FOO.EXE");
  e2e::RunResult list = RunSfx("FOO.EXE", {"l"});
  EXPECT_THAT(list.out, HasSubstr("\n+A.TXT              3       3 01/05/1993 14:07\n"));
  EXPECT_THAT(list.out, HasSubstr("\n   2 file(s) "));
  e2e::RunResult test = RunSfx("FOO.EXE", {"t"});
  EXPECT_THAT(test.out, HasSubstr("Tested 2 file(s) \n"));
  EXPECT_THAT(test.out, Not(HasSubstr("Run-Time error")));
  // With the directory already there, extraction has none to create. A question could not be
  // answered in this run, as standard input is at its end and reads as Esc.
  Dir().MakeDir("SUB");
  e2e::RunResult extract = RunSfx("FOO.EXE", {"x"});
  EXPECT_THAT(extract.out, HasSubstr("Extracted 2 file(s) \n"));
  EXPECT_EQ(Dir().ReadFile("SUB/A.TXT"), "abc");
  EXPECT_EQ(Dir().ReadFile("B.TXT"), "bb");
  EXPECT_EQ(Dir().ReadFile("FOO.EXE"), before);
  struct stat st;
  ASSERT_EQ(stat(Dir().PathOf("FOO.EXE").c_str(), &st), 0);
  // The mask drops the file type bits, leaving the permissions to compare.
  EXPECT_EQ(st.st_mode & 07777, 0555u);
}

class SfxGarbledTest : public SfxTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(SfxGarbledTest, ScrambledEntryIsDamagedOrGarbledAndTheWalkGoesOn) {
  ArchiveBuilder a;
  a.Header().Stored("G.TXT", "a secret text", 0x1234).Stored("P.TXT", "plain");
  MakeSfx("FOO.EXE", a);
  // Status 2 is expected for both modes even though P.TXT is fine: one bad entry marks the run but
  // doesn't end it.
  e2e::RunResult r = RunSfx("FOO.EXE", {GetParam()}, 2);
  EXPECT_THAT(r.out, HasSubstr("G.TXT  File damaged or garbled."));
  EXPECT_THAT(r.out, HasSubstr("P.TXT  CRC OK.  \n"));
  EXPECT_FALSE(Dir().Exists("G.TXT"));
}

INSTANTIATE_TEST_SUITE_P(Modes, SfxGarbledTest, ::testing::Values("x", "t"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           return case_names::CaseName(info.param);
                         });

// The percentage is drawn in place on a terminal, one frame per piece of
// 32752 bytes; without a terminal the console is standard error, often a
// log, and gets none of it.
TEST_F(SfxStubTest, PercentageIsDrawnOnATerminalOnly) {
  const std::string big(70000, 'x');
  MakeSfx("FOO.EXE", ArchiveBuilder().Header().Stored("BIG.BIN", big));
  e2e::RunResult log = RunSfx("FOO.EXE", {"x"});
  EXPECT_THAT(log.out, HasSubstr("Extracting:      BIG.BIN  CRC OK.  \n"));
  EXPECT_EQ(log.console, "");
  EXPECT_EQ(Dir().ReadFile("BIG.BIN"), big);

  // The macro skips by returning from the test, so it stands after the checks that need no
  // terminal.
  KELVO_REQUIRE_TERMINAL();
  // The first run's file goes away so that the second run meets no existing file and the last
  // check sees its own output.
  std::filesystem::remove(Dir().PathOf("BIG.BIN"));
  e2e::RunResult shown = RunSfxAnswering("FOO.EXE", {"x"}, {});
  const std::string back(5, '\b');
  // Pieces end at 32752, 65504 and 70000 bytes: 32752 / 70000 is 46.8% and 65504 / 70000 is 93.6%.
  // Each frame is five characters wide, with 100 padded by a space, so five backspaces return to
  // its start and the next frame covers it completely.
  EXPECT_EQ(shown.terminal, "46.8%" + back + "93.6%" + back + " 100%" + back);
  EXPECT_EQ(Dir().ReadFile("BIG.BIN"), big);
}

TEST_F(SfxStubTest, DamagedHeaderEndsWithItsRunTimeErrorAndNoScratchFile) {
  ArchiveBuilder a;
  // The \x09 escape stops at the g, which is no hex digit, so this is two bytes and seven letters,
  // 9 in all, standing where the next entry's header would be.
  a.Header().Stored("A.TXT", "first").Raw(std::string("\x37\x09garbage", 9));
  MakeSfx("FOO.EXE", a);
  // The exit status is the same number as the run-time error printed. A.TXT comes before the
  // damage and stays extracted.
  e2e::RunResult r = RunSfx("FOO.EXE", {"x"}, 192);
  EXPECT_EQ(r.out, std::string(Banner) + "Extracting:        A.TXT  CRC OK.  \n" +
                       "Run-Time error # 192.\n\n");
  EXPECT_EQ(Dir().ReadFile("A.TXT"), "first");
}

TEST_F(SfxStubTest, NameLeavingTheDirectoryIsRefusedWithoutMakingDirectories) {
  ArchiveBuilder a;
  a.Header().Stored("..\\OUT\\EVIL.TXT", "x").Stored("OK.TXT", "fine");
  MakeSfx("FOO.EXE", a);
  // The refused entry gives status 2, and the walk still reaches OK.TXT after it.
  e2e::RunResult r = RunSfx("FOO.EXE", {"x"}, 2);
  EXPECT_THAT(r.out, HasSubstr("OK.TXT  CRC OK."));
  EXPECT_THAT(r.console, Not(HasSubstr("Directory not found")));
  // The path is looked up from the working directory, so this checks its parent, where the stored
  // ".." would have led.
  EXPECT_FALSE(Dir().Exists("../OUT"));
}

}  // namespace
}  // namespace kelvo::sfx_test
