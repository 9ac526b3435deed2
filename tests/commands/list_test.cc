// The l and v commands: the table's exact columns, the totals, comments,
// self-extracting files, archive patterns and volume sets.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/commands/command_test.h"

namespace kelvo::commands_test {
namespace {

using e2e::Lines;
using e2e::RunResult;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// Table finds this line by whole equality, so one changed space here makes every table come back
// empty. A full table has four lines besides its entries: the titles, Rule75, Rule39 and the
// totals, so the tests expect 5 lines for one entry and 6 for two.
const std::string Titles =
    "    NAME       Length    Size  Ratio   Method  CRC     Date    Time Attr TPC";
const std::string Rule75(75, '-');
const std::string Rule39(39, '-');

class ListTest : public CommandTest {
 protected:
  // The lines from the column titles to the totals line.
  std::vector<std::string> Table(const RunResult& r) {
    // Collecting starts at the titles and ends with the first totals line, which is kept as the
    // last element. Of a run that lists several archives only the first table comes back, and
    // without titles the result is empty, so tests check the size before they index.
    std::vector<std::string> lines = Lines(r.out), table;
    bool in = false;
    for (const std::string& line : lines) {
      if (line == Titles) in = true;
      if (in) table.push_back(line);
      if (in && line.find(" file(s) ") != std::string::npos) break;
    }
    return table;
  }
};

TEST_F(ListTest, WorkedExampleLineAndTotals) {
  TestEntry e;
  e.name = "WORK\\A.TXT";
  // The listing takes its numbers from the entry's header: the original size and check value set
  // here are not derived from these bytes. The ratio is packed to original size, 567 / 1234 =
  // 0.459.
  e.data = std::string(567, 'x');
  e.originalSize = 1234;
  e.checkValue = 0x45A1;
  e.method = 2;
  e.flags = FlagText;
  e.fileTime = DosTime(1993, 1, 5, 14, 7, 0);
  e.attributes = 0x20;
  Dir().WriteFile("ARC.KLV", ArchiveBytes({e}));
  RunResult r = Kelvo({"l", "ARC"});
  EXPECT_THAT(
      Table(r),
      ElementsAre(Titles, Rule75,
                  "+A.TXT           1234     567  0.459   Densed 45A1 01/05/1993 14:07 W--A +--",
                  Rule39, "   1 file(s)     1234     567  0.459"))
      << r.out;
  // The archive's date line writes its numbers without leading zeros (14:7:2), while the table
  // pads them (14:07).
  EXPECT_THAT(r.out, HasSubstr("Open archive - ARC.KLV\nArchive date -  Jan 5 1993  14:7:2\n"));
}

// The shown text is the whole eight-character size field with its leading blanks, since the test
// joins it directly to the name column.
struct SizeCase {
  int64_t size;
  const char* shown;
};

class ListSizeTest : public ListTest, public ::testing::WithParamInterface<SizeCase> {};

// Only the header's original size is large, so no file of ten million bytes is needed. The first
// 29 characters are the name (13), the length (8) and the packed size (8); the totals line has the
// same widths and must switch units at the same value.
TEST_P(ListSizeTest, SizeFieldsSwitchToKilobytesAt9999999) {
  TestEntry e = Stored("BIG.BIN", "");
  e.originalSize = GetParam().size;
  Dir().WriteFile("ARC.KLV", ArchiveBytes({e}));
  RunResult r = Kelvo({"v", "ARC"});
  std::vector<std::string> t = Table(r);
  ASSERT_EQ(t.size(), 5u) << r.out;
  EXPECT_EQ(t[2].substr(0, 29), std::string(" BIG.BIN     ") + GetParam().shown + "       0");
  EXPECT_EQ(t[4].substr(0, 29), std::string("   1 file(s) ") + GetParam().shown + "       0");
}

// 9999998 is the last size shown in bytes. 9999999 / 1024 is 9765.6, shown as 9765kb, so the
// fraction is dropped and not rounded.
INSTANTIATE_TEST_SUITE_P(Sizes, ListSizeTest,
                         ::testing::Values(SizeCase{9999998, " 9999998"},
                                           SizeCase{9999999, "  9765kb"}, SizeCase{0, "       0"}),
                         [](const ::testing::TestParamInfo<SizeCase>& info) {
                           // The name of each instance must be unique and made of letters, digits
                           // and underscores, so the size serves for it and the padded text would
                           // not.
                           return "Bytes" + std::to_string(info.param.size);
                         });

TEST_F(ListTest, EmptyEntryAndOtherMethodAndAttributes) {
  // An original size of zero shows the ratio 0.000 instead of dividing by it.
  TestEntry empty = Stored("EMPTY", "");
  empty.attributes = 0x27;  // read-only, hidden, system, archive
  empty.flags = FlagGarbled;
  TestEntry odd = Stored("ODD.BIN", "abc");
  odd.method = 7;
  odd.attributes = 0;
  Dir().WriteFile("ARC.KLV", ArchiveBytes({empty, odd}));
  std::vector<std::string> t = Table(Kelvo({"l", "ARC"}));
  ASSERT_EQ(t.size(), 6u);
  EXPECT_EQ(t[2], " EMPTY              0       0  0.000   Stored 4038 01/05/1993 14:07 RHSA -+-");
  // The first 45 characters end with the method column, so the check value of this entry is left
  // out of the comparison.
  EXPECT_EQ(t[3].substr(0, 45), " ODD.BIN            3       3  1.000  Unknown");
  EXPECT_EQ(t[3].substr(t[3].size() - 9), " W--- ---");
  EXPECT_EQ(t[5], "   2 file(s)        3       3  1.000");
}

TEST_F(ListTest, NoMatchingEntryGivesZeroTotals) {
  Dir().WriteFile("ARC.KLV", ArchiveBytes({Stored("A.TXT", "hello")}));
  std::vector<std::string> t = Table(Kelvo({"l", "ARC", "*.C"}));
  // The titles and both rules are printed even when no entry matches.
  EXPECT_THAT(t, ElementsAre(Titles, Rule75, Rule39, "   0 file(s)        0       0  0.000"));
}

TEST_F(ListTest, PatternsCompareFileNamePartsOnly) {
  Dir().WriteFile("ARC.KLV", ArchiveBytes({Stored("OTHER\\X.TXT", "1"), Stored("Y.C", "2"),
                                           Stored("Z.TXT", "3")}));
  // X.TXT is listed although its directory is OTHER and not SUB, and Z.TXT although it has none.
  // The leading + marks the entry stored with a path.
  std::vector<std::string> t = Table(Kelvo({"l", "ARC", "SUB\\*.TXT"}));
  ASSERT_EQ(t.size(), 6u);
  EXPECT_EQ(t[2].substr(0, 13), "+X.TXT       ");
  EXPECT_EQ(t[3].substr(0, 13), " Z.TXT       ");
}

TEST_F(ListTest, CommentReplacesTheRestOfTheLineWithSlashC) {
  TestEntry withComment = Stored("A.TXT", "hello");
  withComment.flags = FlagComment;
  // The comment has 64 characters and the line shows 60, so the expected line ends before TAIL.
  withComment.comment = std::string(60, 'c') + "TAIL";
  TestEntry plain = Stored("B.TXT", "hi");
  Dir().WriteFile("ARC.KLV", ArchiveBytes({withComment, plain}));
  std::vector<std::string> t = Table(Kelvo({"l", "/c", "ARC"}));
  ASSERT_EQ(t.size(), 6u);
  EXPECT_EQ(t[2], " A.TXT              5       5  1.000   Stored " + std::string(60, 'c'));
  EXPECT_THAT(t[3], HasSubstr(" 01/05/1993 14:07 W--A ---"));
  // Without /c the commented entry shows the full line and its flag.
  t = Table(Kelvo({"l", "ARC"}));
  ASSERT_EQ(t.size(), 6u);
  EXPECT_THAT(t[2], HasSubstr(" W--A --+"));
}

TEST_F(ListTest, SelfExtractingFileIsListedTheSameWay) {
  std::string archive = ArchiveBytes({Stored("A.TXT", "hello")});
  Dir().WriteFile("PLAIN.KLV", archive);
  Dir().WriteFile("SELF.EXE", WithSfxPrefix(archive, 300));
  std::vector<std::string> plain = Table(Kelvo({"l", "PLAIN.KLV"}));
  std::vector<std::string> self = Table(Kelvo({"l", "SELF.EXE"}));
  // The size check keeps two empty tables from passing as equal. The lines that name the opened
  // file come before the titles, so Table leaves them out.
  ASSERT_EQ(plain.size(), 5u);
  EXPECT_EQ(self, plain);
}

TEST_F(ListTest, ArchivePatternListsEveryMatchingArchive) {
  Dir().WriteFile("ONE.KLV", ArchiveBytes({Stored("A.TXT", "a")}));
  Dir().WriteFile("TWO.KLV", ArchiveBytes({Stored("B.TXT", "bb")}));
  Dir().WriteFile("THREE.ARC", ArchiveBytes({Stored("C.TXT", "c")}));
  RunResult r = Kelvo({"l", "*.KLV"});
  EXPECT_THAT(r.out, HasSubstr("Open archive - ONE.KLV"));
  EXPECT_THAT(r.out, HasSubstr("Open archive - TWO.KLV"));
  EXPECT_THAT(r.out, Not(HasSubstr("THREE")));
  EXPECT_THAT(r.out, Not(HasSubstr("not found")));
}

// The message names the pattern, as it names the archive word.
TEST_F(ListTest, PatternMatchingNothingIsNotFound) {
  RunResult r = KelvoEnding(193, {"l", "*.KLV"});
  std::vector<std::string> lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 3u) << r.out;  // the banner, the message and the time line
  EXPECT_EQ(lines[1], "Archive [*.KLV] not found.");
  EXPECT_THAT(lines[2], HasSubstr("Time of work: "));
}

TEST_F(ListTest, VolumeSetAsksUntilYesAndStopsAtTheFirstMissingVolume) {
  KELVO_REQUIRE_TERMINAL();
  Dir().WriteFile("FOO.KLV", ArchiveBytes({Stored("A.TXT", "a")}));
  Dir().WriteFile("FOO.01A", ArchiveBytes({Stored("B.TXT", "b")}));
  // FOO.02A is absent on purpose: the walk must end quietly at that gap and never reach this
  // volume.
  Dir().WriteFile("FOO.03A", ArchiveBytes({Stored("D.TXT", "d")}));
  const std::string ask = "Volume is full.New volume? [Yes/No/Always/Quit] ";
  // The first n repeats the question, the first y opens FOO.01A, and the second y looks for
  // FOO.02A and ends the listing.
  RunResult r = KelvoAnswering({"l", "/v100", "FOO"},
                               {e2e::Expect(ask), e2e::Key("n"),  // No asks again
                                e2e::Expect(ask), e2e::Key("y"), e2e::Expect(ask), e2e::Key("y")});
  EXPECT_THAT(r.out, HasSubstr("Open archive - FOO.KLV"));
  EXPECT_THAT(r.out, HasSubstr("Open archive - FOO.01A"));
  EXPECT_THAT(r.out, Not(HasSubstr("FOO.03A")));
  EXPECT_THAT(r.out, Not(HasSubstr("not found")));
  EXPECT_THAT(r.out, HasSubstr("Time of work: "));
}

// A missing first archive ends the walk with its message, volume size or
// not: the further volumes are not looked for.
TEST_F(ListTest, MissingFirstVolumeIsNotFoundEvenWithAVolumeSize) {
  Dir().WriteFile("FOO.01A", ArchiveBytes({Stored("B.TXT", "b")}));
  // No answers are scripted: /y stands in for them, so a walk that went on would reach FOO.01A and
  // show its name.
  RunResult r = KelvoEnding(193, {"l", "/v100", "/y", "FOO"});
  EXPECT_THAT(r.out, HasSubstr("Archive [FOO.KLV] not found.\n"));
  EXPECT_THAT(r.out, Not(HasSubstr("FOO.01A")));
}

TEST_F(ListTest, RussianEditionShowsTheDayFirst) {
  std::string russian = e2e::ProgramPath("kelvo-ru");
  if (russian.empty()) GTEST_SKIP() << "kelvo-ru is not built";
  TestEntry e = Stored("A.TXT", "abc");
  // Day and month differ, so 03/07 and 07/03 tell the two orders apart.
  e.fileTime = DosTime(1993, 3, 7, 9, 5, 0);
  Dir().WriteFile("ARC.KLV", ArchiveBytes({e}));
  RunResult en = Kelvo({"l", "ARC"});
  RunResult ru = Checked(Run(russian, {.args = {"l", "ARC"}}));
  EXPECT_THAT(en.out, HasSubstr("   Stored 4591 03/07/1993 09:05 W--A ---\n"));
  // The method word has eight letters, and with one blank it fills the same nine columns as the
  // English one, though it takes 16 bytes in UTF-8.
  EXPECT_THAT(ru.out, HasSubstr(" \xD0\xA1\xD0\xBE\xD1\x85\xD1\x80\xD0\xB0\xD0\xBD\xD0\xB5\xD0\xBD"
                                " 4591 07/03/1993 09:05 W--A ---\n"));  // " Сохранен"
}

TEST_F(ListTest, ErrorsNameTheCurrentVolume) {
  Dir().WriteFile("FOO.KLV", ArchiveBytes({Stored("A.TXT", "a")}));
  Dir().WriteFile("FOO.01A", "not an archive");
  // The first volume is listed before the second one fails, and the message must name FOO.01A, not
  // the archive word of the command.
  RunResult r = KelvoEnding(191, {"l", "/v100", "/y", "FOO"});
  EXPECT_THAT(r.out, HasSubstr(" A.TXT "));
  EXPECT_THAT(r.out, HasSubstr("Archive [FOO.01A] is not Kelvo format.\n"));
}

TEST_F(ListTest, VolumesBeyondTheNinetyNinthGetThreeDigitNames) {
  // FOO.KLV, FOO.01A ... FOO.99A, then FOO.100 and FOO.101.
  Dir().WriteFile("FOO.KLV", ArchiveBytes({}));
  char ext[8];
  for (int n = 1; n <= 99; ++n) {
    // Two digits and the letter fill a three-character extension up to 99A; 100 leaves no room for
    // the letter. The volumes made here are empty archives, which the walk must open and pass.
    std::snprintf(ext, sizeof ext, "%02dA", n);
    Dir().WriteFile(std::string("FOO.") + ext, ArchiveBytes({}));
  }
  Dir().WriteFile("FOO.100", ArchiveBytes({Stored("HUNDRED.TXT", "x")}));
  Dir().WriteFile("FOO.101", ArchiveBytes({Stored("NEXT.TXT", "y")}));
  RunResult r = Kelvo({"l", "/v100", "/y", "FOO"});
  EXPECT_THAT(r.out, HasSubstr("Open archive - FOO.99A"));
  // The line end in the expected text proves that no letter follows the three digits.
  EXPECT_THAT(r.out, HasSubstr("Open archive - FOO.100\n"));
  EXPECT_THAT(r.out, HasSubstr(" HUNDRED.TXT"));
  EXPECT_THAT(r.out, HasSubstr(" NEXT.TXT"));
}

}  // namespace
}  // namespace kelvo::commands_test
