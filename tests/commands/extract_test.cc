// The e, x, t and c commands: the selection by /n, /f and /y, the two
// questions, test mode, /d over one and several archives, names that would
// leave the current directory, damaged and unknown entries, restored dates
// and attributes, and garbled archives.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>

#include "densed/bit_stream.h"
#include "densed/densed.h"
#include "tests/archive/archive_builder.h"
#include "tests/case_names.h"
#include "tests/densed/grouped_match.h"
#include "tests/commands/command_test.h"

namespace kelvo::commands_test {
namespace {

using e2e::Expect;
using e2e::Key;
using e2e::Lines;
using e2e::RunResult;
using ::testing::HasSubstr;
using ::testing::Not;

const char* const Question = " [Yes/No/Always/Quit] ";

class ExtractTest : public CommandTest {
 protected:
  // The file-name parts listed by l, in archive order.
  std::string Entries(const std::string& archive) {
    std::string names;
    for (const std::string& line : Lines(Kelvo({"l", archive}).out)) {
      if (line.size() > 13 && (line[0] == ' ' || line[0] == '+') &&
          line.find("/19") != std::string::npos)
        names += line.substr(1, line.find(' ', 1) - 1) + ";";
    }
    return names;
  }
};

// ---- Selection by /n, /f and /y ------------------------------------------------

enum class Disk { Missing, Older, Newer };

struct SelectionCase {
  std::vector<std::string> switches;
  Disk disk;
  bool extracted;
};

class SelectionTest : public ExtractTest, public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(SelectionTest, ExtractsOrSkipsAsTheOptionsSay) {
  const SelectionCase& c = GetParam();
  Dir().WriteFile("ARC.KLV", ArchiveBytes({Stored("A.TXT", "NEW")}));  // dated 1993
  if (c.disk != Disk::Missing) {
    Dir().WriteFile("A.TXT", "OLD");
    if (c.disk == Disk::Older) Dir().SetMtime("A.TXT", 1990, 6, 1, 12, 0, 0);
    if (c.disk == Disk::Newer) Dir().SetMtime("A.TXT", 2000, 6, 1, 12, 0, 0);
  }
  std::vector<std::string> args = {"e"};
  args.insert(args.end(), c.switches.begin(), c.switches.end());
  args.push_back("ARC");
  RunResult r = Kelvo(args);
  std::string expected = c.extracted ? "NEW" : (c.disk == Disk::Missing ? "" : "OLD");
  if (expected.empty()) {
    EXPECT_FALSE(Dir().Exists("A.TXT"));
  } else {
    EXPECT_EQ(Dir().ReadFile("A.TXT"), expected);
  }
  if (c.extracted) {
    EXPECT_THAT(r.out, HasSubstr("CRC OK.  \nExtracted 1 file(s) \n"));
  } else {
    EXPECT_THAT(r.out, Not(HasSubstr("Extracted ")));
    EXPECT_THAT(r.out, Not(HasSubstr("Extracting: ")));
  }
  EXPECT_THAT(r.console, Not(HasSubstr(Question)));
  EXPECT_TRUE(NoScratchFiles());
}

// Slashn_FileOlder: the switches, then the file on disk.
std::string NameOfSelectionCase(const ::testing::TestParamInfo<SelectionCase>& info) {
  const char* const disk[] = {"FileMissing", "FileOlder", "FileNewer"};
  return case_names::CaseName(info.param.switches, "NoSwitches") + "_" +
         disk[int(info.param.disk)];
}

INSTANTIATE_TEST_SUITE_P(Table, SelectionTest,
                         ::testing::Values(SelectionCase{{"/n"}, Disk::Older, false},
                                           SelectionCase{{"/n"}, Disk::Newer, false},
                                           SelectionCase{{"/n"}, Disk::Missing, true},
                                           SelectionCase{{"/f"}, Disk::Older, true},
                                           SelectionCase{{"/f"}, Disk::Newer, false},
                                           SelectionCase{{"/f"}, Disk::Missing, false},
                                           SelectionCase{{"/n", "/f"}, Disk::Older, true},
                                           SelectionCase{{"/n", "/f"}, Disk::Newer, false},
                                           SelectionCase{{"/n", "/f"}, Disk::Missing, true},
                                           SelectionCase{{"/u"}, Disk::Older, true},
                                           SelectionCase{{"/y", "/n"}, Disk::Newer, true},
                                           SelectionCase{{"/y", "/f"}, Disk::Missing, true},
                                           SelectionCase{{}, Disk::Missing, true}),
                         NameOfSelectionCase);

// ---- The questions -------------------------------------------------------------

TEST_F(ExtractTest, OverwriteQuestionYesNoAndAlways) {
  KELVO_REQUIRE_TERMINAL();
  Dir().WriteFile("ARC.KLV", ArchiveBytes({Stored("A.TXT", "new a"), Stored("B.TXT", "new b"),
                                           Stored("C.TXT", "new c"), Stored("D.TXT", "new d")}));
  for (const char* name : {"A.TXT", "B.TXT", "C.TXT", "D.TXT"}) Dir().WriteFile(name, "old");
  const std::string ask = std::string(" File Exist.Overwrite?") + Question;
  RunResult r = KelvoAnswering(
      {"e", "ARC"}, {Expect("A.TXT        " + ask), Key("y"), Expect("B.TXT        " + ask),
                     Key("n"), Expect("C.TXT        " + ask), Key("a")});
  EXPECT_EQ(Dir().ReadFile("A.TXT"), "new a");
  EXPECT_EQ(Dir().ReadFile("B.TXT"), "old");
  EXPECT_EQ(Dir().ReadFile("C.TXT"), "new c");
  EXPECT_EQ(Dir().ReadFile("D.TXT"), "new d");  // Always: not asked again
  EXPECT_THAT(r.console, Not(HasSubstr("D.TXT")));
  EXPECT_THAT(r.console, HasSubstr("(Yes)"));
  EXPECT_THAT(r.out, HasSubstr("\nSkiped B.TXT\n"));
  EXPECT_THAT(r.out, HasSubstr("Extracted 3 file(s) \n"));
}

TEST_F(ExtractTest, DirectoryQuestionCreatesTheWholePathOrSkips) {
  KELVO_REQUIRE_TERMINAL();
  Dir().WriteFile("ARC.KLV",
                  ArchiveBytes({Stored("WORK\\SUB\\A.TXT", "a"), Stored("OTHER\\B.TXT", "b")}));
  const std::string ask = std::string(" Directory not found.Create?") + Question;
  RunResult r = KelvoAnswering({"x", "ARC"}, {Expect("WORK\\SUB     " + ask), Key("y"),
                                              Expect("OTHER        " + ask), Key("n")});
  EXPECT_EQ(Dir().ReadFile("WORK/SUB/A.TXT"), "a");
  EXPECT_FALSE(Dir().Exists("OTHER"));
  EXPECT_THAT(r.out, HasSubstr("Skiped OTHER\\B.TXT\n"));
  EXPECT_THAT(r.out, HasSubstr("Extracted 1 file(s) \n"));
}

TEST_F(ExtractTest, NoAnswerToEveryQuestionLeavesNoCountLine) {
  KELVO_REQUIRE_TERMINAL();
  Dir().WriteFile("ARC.KLV", ArchiveBytes({Stored("A.TXT", "new")}));
  Dir().WriteFile("A.TXT", "old");
  RunResult r = KelvoAnswering({"e", "ARC"}, {Expect(Question), Key("n")});
  EXPECT_THAT(r.out, HasSubstr("Skiped A.TXT\n"));
  EXPECT_THAT(r.out, Not(HasSubstr("Extracted")));
  EXPECT_EQ(Dir().ReadFile("A.TXT"), "old");
}

// ---- Test mode -----------------------------------------------------------------

TEST_F(ExtractTest, TestModeWritesNothingAndAsksNothing) {
  Dir().WriteFile(
      "ARC.KLV", ArchiveBytes({Stored("A.TXT", "a"), Stored("WORK\\B.TXT", "b"), Stored("E", "")}));
  Dir().WriteFile("A.TXT", "old");
  for (const char* command : {"t", "c"}) {
    RunResult r = Kelvo({command, "ARC"});
    EXPECT_THAT(r.out, HasSubstr("Testing: "));
    EXPECT_THAT(r.out, HasSubstr("Tested 3 file(s) \n"));
    EXPECT_THAT(r.out, Not(HasSubstr("CRC Error")));
    EXPECT_THAT(r.console, Not(HasSubstr(Question)));
  }
  EXPECT_EQ(Dir().ReadFile("A.TXT"), "old");
  EXPECT_FALSE(Dir().Exists("WORK"));
  EXPECT_TRUE(NoScratchFiles());
}

TEST_F(ExtractTest, ArchivePatternExtractsFromEveryArchive) {
  Dir().WriteFile("ONE.KLV", ArchiveBytes({Stored("A.TXT", "a")}));
  Dir().WriteFile("TWO.KLV", ArchiveBytes({Stored("B.TXT", "b")}));
  RunResult r = Kelvo({"e", "*.KLV"});
  EXPECT_THAT(r.out, HasSubstr("Open archive - ONE.KLV"));
  EXPECT_THAT(r.out, HasSubstr("Open archive - TWO.KLV"));
  EXPECT_EQ(Dir().ReadFile("A.TXT"), "a");
  EXPECT_EQ(Dir().ReadFile("B.TXT"), "b");
}

TEST_F(ExtractTest, DirectoryPatternSelectsByFileNameInEveryDirectory) {
  Dir().WriteFile("ARC.KLV", ArchiveBytes({Stored("WORK\\A.TXT", "a"), Stored("B.TXT", "b"),
                                           Stored("SUB\\C.C", "c")}));
  RunResult r = Kelvo({"e", "/y", "ARC", "SUB\\*.TXT"});
  EXPECT_EQ(Dir().ReadFile("WORK/A.TXT"), "a");
  EXPECT_EQ(Dir().ReadFile("B.TXT"), "b");
  EXPECT_FALSE(Dir().Exists("SUB"));
  EXPECT_THAT(r.out, HasSubstr("Extracted 2 file(s) \n"));
}

// A word that names no archive is reported, to the user and to the shell.
TEST_F(ExtractTest, ArchiveWordMatchingNothingIsNotFound) {
  for (const char* command : {"e", "x", "t"}) {
    std::vector<std::string> lines = Lines(KelvoEnding(193, {command, "NOPE"}).out);
    ASSERT_EQ(lines.size(), 3u) << command;
    EXPECT_EQ(lines[0].rfind("KelVo 1.0Beta", 0), 0u);
    EXPECT_EQ(lines[1], "Archive [NOPE.KLV] not found.");
    EXPECT_EQ(lines[2].rfind("Time of work: ", 0), 0u);
  }
}

TEST_F(ExtractTest, TestOfAVolumeSetAsksForEachVolume) {
  KELVO_REQUIRE_TERMINAL();
  Dir().WriteFile("FOO.KLV", ArchiveBytes({Stored("A.TXT", "a")}));
  Dir().WriteFile("FOO.01A", ArchiveBytes({Stored("B.TXT", "b")}));
  const std::string ask = std::string("Volume is full.New volume?") + Question;
  RunResult r = KelvoAnswering({"t", "/v1", "FOO"}, {Expect(ask), Key("y"), Expect(ask), Key("y")});
  EXPECT_THAT(r.out, HasSubstr("Open archive - FOO.01A"));
  EXPECT_THAT(r.out, Not(HasSubstr("not found")));
  size_t first = r.out.find("Tested 1 file(s) ");
  ASSERT_NE(first, std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Tested 1 file(s) ", first + 1), std::string::npos) << r.out;
}

// ---- /d ------------------------------------------------------------------------

TEST_F(ExtractTest, ExtractWithDeleteMovesMatchingEntriesOut) {
  Dir().WriteFile("ARC.KLV",
                  ArchiveBytes({Stored("A.TXT", "a"), Stored("B.C", "b"), Stored("C.TXT", "c")}));
  RunResult r = Kelvo({"e", "/d", "ARC", "*.TXT"});
  EXPECT_EQ(Dir().ReadFile("A.TXT"), "a");
  EXPECT_EQ(Dir().ReadFile("C.TXT"), "c");
  EXPECT_FALSE(Dir().Exists("B.C"));
  EXPECT_THAT(r.out, HasSubstr("Deleting: A.TXT\nDeleting: C.TXT\nDeleted 2 file(s) \n"));
  EXPECT_EQ(Entries("ARC"), "B.C;");
  EXPECT_TRUE(NoScratchFiles());
}

TEST_F(ExtractTest, ExtractWithDeleteAndNoPatternDeletesNothing) {
  std::string bytes = ArchiveBytes({Stored("A.TXT", "a")});
  for (std::vector<std::string> args :
       {std::vector<std::string>{"e", "/d", "ARC"},
        std::vector<std::string>{"e", "/d", "/y", "ARC", "*.*", "A.TXT"}}) {
    Dir().WriteFile("ARC.KLV", bytes);
    RunResult r = Kelvo(args);
    EXPECT_THAT(r.out, HasSubstr("Extracted 1 file(s) "));
    EXPECT_THAT(r.out, Not(HasSubstr("Delet")));
    EXPECT_EQ(Dir().ReadFile("ARC.KLV"), bytes);
  }
}

TEST_F(ExtractTest, ExtractWithDeleteOverSeveralArchivesCommitsEachOne) {
  Dir().WriteFile("ONE.KLV", ArchiveBytes({Stored("A.TXT", "a"), Stored("KEEP1.C", "k")}));
  Dir().WriteFile("TWO.KLV", ArchiveBytes({Stored("B.TXT", "b"), Stored("KEEP2.C", "k")}));
  Dir().WriteFile("ALL.KLV", ArchiveBytes({Stored("C.TXT", "c")}));
  RunResult r = Kelvo({"e", "/d", "*.KLV", "*.TXT"});
  EXPECT_EQ(Entries("ONE"), "KEEP1.C;");
  EXPECT_EQ(Entries("TWO"), "KEEP2.C;");
  // Every entry of ALL.KLV went: the archive goes as well.
  EXPECT_FALSE(Dir().Exists("ALL.KLV"));
  EXPECT_THAT(r.out, HasSubstr("Archive deleted. "));
  for (const char* name : {"A.TXT", "B.TXT", "C.TXT"}) EXPECT_TRUE(Dir().Exists(name)) << name;
  EXPECT_TRUE(NoScratchFiles());
}

TEST_F(ExtractTest, ExtractWithDeleteOverAVolumeSetCommitsEachVolume) {
  Dir().WriteFile("FOO.KLV", ArchiveBytes({Stored("A.TXT", "a"), Stored("K.C", "k")}));
  Dir().WriteFile("FOO.01A", ArchiveBytes({Stored("B.TXT", "b"), Stored("L.C", "l")}));
  RunResult r = Kelvo({"e", "/d", "/y", "/v1", "FOO", "*.TXT"});
  EXPECT_EQ(Entries("FOO.KLV"), "K.C;");
  EXPECT_EQ(Entries("FOO.01A"), "L.C;");
}

// An archive found by a pattern may have a long name; its new copy is
// written under that whole name with the new extension, never over a file
// whose name begins the same way.
TEST_F(ExtractTest, ExtractWithDeleteFromALongNamedArchiveSparesOtherFiles) {
  const std::string name = "A" + std::string(70, 'R');
  Dir().WriteFile(name + ".KLV", ArchiveBytes({Stored("X.TXT", "x"), Stored("Y.TXT", "y")}));
  const std::string alike = "A" + std::string(63, 'R');
  Dir().WriteFile(alike, "someone else's file");
  RunResult r = Kelvo({"e", "/d", "/y", "A*.KLV", "X.TXT"});
  EXPECT_THAT(r.out, HasSubstr("Deleted 1 file(s) \n"));
  EXPECT_EQ(Dir().ReadFile("X.TXT"), "x");
  EXPECT_EQ(Entries(name + ".KLV"), "Y.TXT;");
  EXPECT_EQ(Dir().ReadFile(alike), "someone else's file");
  EXPECT_TRUE(NoScratchFiles());
}

TEST_F(ExtractTest, ExtractWithDeleteKeepsEntriesThatWereNotRestored) {
  KELVO_REQUIRE_TERMINAL();
  TestEntry bad = Stored("BAD.TXT", "bad data");
  bad.checkValue = 0x1234;  // restores with a check error
  TestEntry odd = Stored("ODD.TXT", "odd");
  odd.method = 1;
  TestEntry garbled = Stored("SECRET.TXT", "xyz");
  garbled.flags = FlagGarbled;
  // Without a key nothing is decoded, so the computed value stays at its
  // start, which this entry happens to carry.
  TestEntry chance = Stored("CHANCE.TXT", "xyz");
  chance.flags = FlagGarbled;
  chance.checkValue = 0x4038;
  Dir().WriteFile("ARC.KLV", ArchiveBytes({Stored("A.TXT", "a"), Stored("B.TXT", "b"), bad, odd,
                                           garbled, chance, Stored("..\\UP.TXT", "up")}));
  Dir().WriteFile("B.TXT", "mine");
  // The entries that did not restore make the status 2.
  RunResult r = KelvoAnswering({"e", "/d", "ARC", "*.TXT"}, {Expect(Question), Key("n")}, 2);
  EXPECT_EQ(Entries("ARC"), "B.TXT;BAD.TXT;ODD.TXT;SECRET.TXT;CHANCE.TXT;UP.TXT;");
  EXPECT_THAT(r.out, HasSubstr("Deleting: A.TXT\nDeleted 1 file(s) \n"));
}

// ---- Names that would leave the current directory ------------------------------

TEST_F(ExtractTest, NamesLeavingTheCurrentDirectoryAreNotExtracted) {
  Dir().MakeDir("work");
  const std::string absolute = "KELVO_COMMANDS_TEST_ABSOLUTE.TXT";
  Dir().WriteFile("work/ARC.KLV",
                  ArchiveBytes({Stored("..\\UP.TXT", "up"), Stored("\\" + absolute, "abs"),
                                Stored("C:DRIVE.TXT", "drive"), Stored("SUB/../../SLASH.TXT", "s"),
                                Stored("..\\NEWDIR\\IN.TXT", "nd"), Stored("GOOD.TXT", "good")}));
  RunResult r = Checked(
      Run(e2e::RequireProgram("kelvo"), {.args = {"e", "/y", "ARC"}, .cwd = Dir().PathOf("work")}),
      2);
  struct stat st;
  bool rootFile = ::stat(("/" + absolute).c_str(), &st) == 0;
  if (rootFile) ::unlink(("/" + absolute).c_str());
  EXPECT_FALSE(rootFile);
  EXPECT_EQ(Dir().ListTree(), (std::vector<std::string>{"work/", "work/ARC.KLV", "work/GOOD.TXT"}));
  EXPECT_EQ(Dir().ReadFile("work/GOOD.TXT"), "good");
  EXPECT_THAT(r.out, HasSubstr("GOOD.TXT"));
}

// ---- Entries that do not restore -------------------------------------------------

TEST_F(ExtractTest, UnknownMethodsAreSkippedAndTheWalkGoesOn) {
  TestEntry one = Stored("ONE.BIN", "1111");
  one.method = 1;
  TestEntry three = Stored("THREE.BIN", "333");
  three.method = 3;
  Dir().WriteFile("ARC.KLV",
                  ArchiveBytes({Stored("A.TXT", "a"), one, three, Stored("B.TXT", "b")}));
  RunResult r = KelvoEnding(2, {"e", "ARC"});
  EXPECT_EQ(Dir().ReadFile("A.TXT"), "a");
  EXPECT_EQ(Dir().ReadFile("B.TXT"), "b");
  EXPECT_FALSE(Dir().Exists("ONE.BIN"));
  EXPECT_FALSE(Dir().Exists("THREE.BIN"));
  std::string text = r.out;
  size_t first = text.find("Skipped.Unknown method.");
  ASSERT_NE(first, std::string::npos) << r.out;
  EXPECT_NE(text.find("Skipped.Unknown method.", first + 1), std::string::npos);
  EXPECT_THAT(r.out, HasSubstr("Extracted 4 file(s) "));
  EXPECT_TRUE(NoScratchFiles());
}

TEST_F(ExtractTest, ArchiveEndingInsideStoredDataIsReportedDamaged) {
  TestEntry cut = Stored("CUT.TXT", "only part");
  cut.packedSize = 40;
  cut.originalSize = 40;
  std::string bytes = ArchiveBytes({Stored("A.TXT", "a"), cut});
  for (const char* command : {"e", "t"}) {
    Dir().WriteFile("ARC.KLV", bytes);
    Dir().WriteFile("CUT.TXT", "precious");
    // The entry is reported, then the archive's end after it is a read error.
    RunResult r = KelvoEnding(100, {command, "/y", "ARC"});
    EXPECT_THAT(r.out, HasSubstr("File damaged or garbled.")) << command;
    EXPECT_THAT(r.out, Not(HasSubstr("Disk full."))) << command;
    EXPECT_EQ(Dir().ReadFile("CUT.TXT"), "precious") << command;
    EXPECT_TRUE(NoScratchFiles());
  }
}

TEST_F(ExtractTest, GarbledEntryWithoutKeyNeverReplacesAFile) {
  TestEntry garbled = Stored("SECRET.TXT", "scrambled bytes");
  garbled.flags = FlagGarbled;
  Dir().WriteFile("ARC.KLV", ArchiveBytes({garbled, Stored("B.TXT", "b")}));
  Dir().WriteFile("SECRET.TXT", "precious");
  RunResult r = KelvoEnding(2, {"e", "/y", "ARC"});
  EXPECT_THAT(r.out, HasSubstr("File damaged or garbled."));
  EXPECT_EQ(Dir().ReadFile("SECRET.TXT"), "precious");
  EXPECT_EQ(Dir().ReadFile("B.TXT"), "b");
}

// A Densed block whose code-length code matches no symbol ends the run at
// its entry with "Bad huffman code.", on one thread and on several: the
// entry's line gets no verdict, nothing is restored for it, no scratch
// file stays, and the entry after it is not reached.
TEST_F(ExtractTest, ABadCodeLengthCodeEndsTheRunAtItsEntry) {
  testing::EntrySpec made = testing::BadCodeLengthsEntry("BAD.BIN");
  TestEntry bad;
  bad.name = made.name;
  bad.method = made.method;
  bad.data.assign(made.data.begin(), made.data.end());
  bad.originalSize = int64_t(made.contents.size());
  Dir().WriteFile("ARC.KLV", ArchiveBytes({Stored("A.TXT", "a"), bad, Stored("C.TXT", "c")}));
  for (const char* threads : {"1", "3"}) {
    for (const char* command : {"t", "e"}) {
      SCOPED_TRACE(std::string(command) + " on " + threads);
      RunResult r = Checked(Run(e2e::RequireProgram("kelvo"),
                                {.args = {command, "/y", "ARC"},
                                 .env = {std::string("KELVO_THREADS=") + threads}}),
                            199);
      EXPECT_THAT(r.out, HasSubstr(": BAD.BIN       Bad huffman code.\n"));
      EXPECT_THAT(r.out, Not(HasSubstr("C.TXT")));
      EXPECT_FALSE(Dir().Exists("BAD.BIN"));
      EXPECT_TRUE(NoScratchFiles());
    }
  }
}

// An archive no archiver of ours writes: the last entry of a volume leaves
// a whole block in the decoder's buffers, and the first entry of the next
// volume holds a match that reaches back into it. The volumes of one run
// are restored with the buffers as the volume before left them, on one
// thread and on several alike: the check value agrees.
TEST_F(ExtractTest, AnEntryReachingIntoTheVolumeBeforeIsRestoredFromItsBytes) {
  testing::Bytes block(BlockSize);
  for (size_t i = 0; i < block.size(); ++i) block[i] = uint8_t((i * 7 + i / 253) % 251);
  // A Densed entry of one StoredBlock holding `bytes`, then, with `reach`,
  // a GroupedBlock of one match of 3 bytes reaching `reach` bytes back.
  auto densed = [](const std::string& name, const testing::Bytes& bytes, unsigned reach,
                   const testing::Bytes& contents) {
    std::string data;
    const unsigned word = unsigned(bytes.size() + 2);
    data += char(word & 0xFF);
    data += char(word >> 8);
    data += std::string(2, '\0');
    data.append(bytes.begin(), bytes.end());
    if (reach != 0) {
      uint8_t code[64] = {};
      BitWriter out(code);
      test::PutGroupedMatch(
          [&](unsigned value, unsigned n) {
            out.Put(value, n);
            out.Flush();
          },
          29, reach - 24577, 13);
      const size_t size = out.Finish();
      data += char(size & 0xFF);
      data += char(size >> 8);
      data.append(reinterpret_cast<const char*>(code), size);
    }
    TestEntry e;
    e.name = name;
    e.method = 2;
    e.data = data;
    e.originalSize = int64_t(contents.size());
    e.checkValue = uint16_t(0x4038 + testing::ReferenceBlockCheck(contents.data(), bytes.size()) +
                            testing::ReferenceBlockCheck(contents.data() + bytes.size(),
                                                         contents.size() - bytes.size()));
    return e;
  };
  const testing::Bytes shortBlock(100, 0x41);
  testing::Bytes reached = shortBlock;
  reached.insert(reached.end(), block.begin() + 200, block.begin() + 203);
  const std::string set[] = {ArchiveBytes({densed("FULL.BIN", block, 0, block)}),
                             ArchiveBytes({densed("REACH.BIN", shortBlock, BlockSize - 200,
                                                  reached)})};
  for (const char* threads : {"1", "3"}) {
    SCOPED_TRACE(std::string("on ") + threads);
    Dir().WriteFile("SET.KLV", set[0]);
    Dir().WriteFile("SET.01A", set[1]);
    RunResult r = Checked(Run(e2e::RequireProgram("kelvo"),
                              {.args = {"x", "/y", "/v1", "SET"},
                               .env = {std::string("KELVO_THREADS=") + threads}}));
    EXPECT_THAT(r.out, HasSubstr(": REACH.BIN     CRC OK."));
    EXPECT_EQ(Dir().ReadFile("REACH.BIN"), std::string(reached.begin(), reached.end()));
  }
}

// ---- What extraction restores --------------------------------------------------

TEST_F(ExtractTest, ReadOnlyFileIsReplacedAndDateTimeAttributesRestored) {
  TestEntry e = Stored("A.TXT", "new contents");
  e.attributes = 0x21;  // read-only, archive
  e.fileTime = DosTime(1993, 1, 5, 14, 7, 2);
  Dir().WriteFile("ARC.KLV", ArchiveBytes({e, Stored("EMPTY.TXT", "")}));
  Dir().WriteFile("A.TXT", "old");
  Dir().SetReadOnly("A.TXT", true);
  RunResult r = Kelvo({"e", "/y", "ARC"});
  EXPECT_EQ(Dir().ReadFile("A.TXT"), "new contents");
  struct tm when = {};
  when.tm_year = 93;
  when.tm_mon = 0;
  when.tm_mday = 5;
  when.tm_hour = 14;
  when.tm_min = 7;
  when.tm_sec = 2;
  when.tm_isdst = -1;
  EXPECT_EQ(Dir().Mtime("A.TXT"), mktime(&when));
  struct stat st;
  ASSERT_EQ(::stat(Dir().PathOf("A.TXT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & S_IWUSR, 0u);
  EXPECT_EQ(Dir().ReadFile("EMPTY.TXT"), "");
  EXPECT_THAT(r.out, HasSubstr("Extracted 2 file(s) "));
  EXPECT_TRUE(NoScratchFiles());
}

// ---- Lookups while the run fills a directory -----------------------------------

// Many entries restored into one directory, where some files exist under
// names of another case, and later entries name files and a directory the
// run itself made, spelt in another case. Every lookup sees the directory as
// it is at that moment: each existing file is asked about (or, with /y,
// replaced) and keeps its host spelling, and no second file or directory of
// one name is ever made.
TEST_F(ExtractTest, LookupsSeeTheDirectoryAsTheRunChangesIt) {
  std::vector<TestEntry> entries;
  char name[32];
  for (int i = 0; i < 200; ++i) {
    snprintf(name, sizeof name, "F%03d.TXT", i);
    entries.push_back(Stored(name, "new " + std::to_string(i)));
  }
  for (int i = 0; i < 200; i += 10) {  // files this run restored, in another case
    snprintf(name, sizeof name, "f%03d.txt", i);
    entries.push_back(Stored(name, "again " + std::to_string(i)));
  }
  for (int i = 0; i < 50; ++i) {
    snprintf(name, sizeof name, "SUB\\G%03d.TXT", i);
    entries.push_back(Stored(name, "g " + std::to_string(i)));
  }
  entries.push_back(Stored("sub\\g050.txt", "g 50"));     // a new file in SUB
  entries.push_back(Stored("sub\\g005.txt", "again g 5"));  // one made by this run
  const std::string archive = ArchiveBytes(entries);

  auto upper = [](std::string s) {
    for (char& c : s) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return s;
  };
  auto pad = [](std::string s) { return s.size() < 13 ? s + std::string(13 - s.size(), ' ') : s; };
  for (bool always : {false, true}) {
    SCOPED_TRACE(always ? "with /y" : "asking");
    e2e::TempDir dir;
    dir.WriteFile("ARC.KLV", archive);
    // Files of every seventh name exist, spelt in lower case.
    std::map<std::string, std::string> hostOf;  // DOS name -> host name
    for (int i = 0; i < 200; i += 7) {
      snprintf(name, sizeof name, "f%03d.txt", i);
      dir.WriteFile(name, "old");
      hostOf[upper(name)] = name;
    }
    // What a DOS drive would do: the questions in order, and the files.
    std::vector<std::string> questions;
    std::map<std::string, std::string> contents;  // host path -> contents
    std::string subHost;
    for (const TestEntry& e : entries) {
      std::string path = e.name, leaf = e.name, prefix;
      size_t cut = e.name.find('\\');
      if (cut != std::string::npos) {
        leaf = e.name.substr(cut + 1);
        if (subHost.empty()) {
          questions.push_back(pad(e.name.substr(0, cut)) + " Directory not found.Create?");
          subHost = e.name.substr(0, cut);
        }
        prefix = subHost + "/";
      }
      std::string key = prefix + upper(leaf);
      if (hostOf.count(key)) {
        questions.push_back(pad(e.name) + " File Exist.Overwrite?");
      } else {
        hostOf[key] = prefix + leaf;
      }
      contents[hostOf[key]] = e.data;
    }
    std::vector<std::string> args = {"e", "ARC"};
    if (always) args.insert(args.begin() + 1, "/y");
    RunResult r = Checked(Run(e2e::RequireProgram("kelvo"),
                              {.args = args,
                               .input = std::string(questions.size(), 'y'),
                               .cwd = dir.Path()}));
    size_t asked = 0, from = 0;
    for (size_t at; (at = r.console.find(Question, from)) != std::string::npos; from = at + 1)
      ++asked;
    EXPECT_EQ(asked, always ? 0 : questions.size());
    if (!always) {
      size_t at = 0;
      for (const std::string& q : questions) {
        at = r.console.find(q + Question, at);
        ASSERT_NE(at, std::string::npos) << q;
      }
    }
    EXPECT_THAT(r.out, HasSubstr("Extracted " + std::to_string(entries.size()) + " file(s) "));
    std::vector<std::string> expected = {"ARC.KLV"};
    for (const auto& [path, data] : contents) expected.push_back(path);
    expected.push_back(subHost + "/");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(dir.ListTree(), expected);
    for (const auto& [path, data] : contents) EXPECT_EQ(dir.ReadFile(path), data) << path;
  }
}

}  // namespace
}  // namespace kelvo::commands_test
