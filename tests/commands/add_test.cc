// The add family: a, n, f, u, m and s with their switches, volumes with
// each answer, /t, comments, the Stored/Densed boundary, and an interrupted
// add that must leave the old archive as it was.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/commands/command_test.h"

namespace kelvo::commands_test {
namespace {

using e2e::Expect;
using e2e::Key;
using e2e::Lines;
using e2e::RunResult;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

const char* const VolumeQuestion = "Volume is full.New volume? [Yes/No/Always/Quit] ";

using AddTest = CommandTest;

// ---- a, n, f, u --------------------------------------------------------------

TEST_F(AddTest, AddingAFileAgainMovesItsEntryToTheEnd) {
  Dir().WriteFile("A.TXT", "first a");
  Dir().WriteFile("B.TXT", "b");
  RunResult r = Kelvo({"a", "ARC", "*.TXT"});
  EXPECT_THAT(r.out, HasSubstr("Create archive - ARC.KLV\n"));
  EXPECT_THAT(r.out, HasSubstr("Added 2 file(s) \n"));
  EXPECT_EQ(Names("ARC.KLV"), "A.TXT;B.TXT;");
  Dir().WriteFile("A.TXT", "second a");
  r = Kelvo({"a", "ARC", "A.TXT"});
  EXPECT_THAT(r.out, HasSubstr("Open archive - ARC.KLV\n"));
  EXPECT_THAT(r.out, HasSubstr("Added 1 file(s) \n"));
  EXPECT_EQ(Names("ARC.KLV"), "B.TXT;A.TXT;");
  Dir().WriteFile("A.TXT", "");
  Kelvo({"e", "/y", "ARC"});
  EXPECT_EQ(Dir().ReadFile("A.TXT"), "second a");
  EXPECT_TRUE(NoScratchFiles());
}

TEST_F(AddTest, NewOnlyWithEverythingPresentRewritesUnchanged) {
  Dir().WriteFile("A.TXT", "a");
  Dir().WriteFile("B.TXT", "b");
  Kelvo({"a", "ARC", "*.TXT"});
  std::string before = Dir().ReadFile("ARC.KLV");
  Dir().WriteFile("A.TXT", "changed");
  RunResult r = Kelvo({"n", "ARC", "*.TXT"});
  EXPECT_THAT(r.out, HasSubstr("Added 0 file(s) \n"));
  EXPECT_THAT(r.out, Not(HasSubstr("Adding: ")));
  EXPECT_EQ(Dir().ReadFile("ARC.KLV").substr(8), before.substr(8));
  // A new file is added after the kept entries.
  Dir().WriteFile("C.TXT", "c");
  r = Kelvo({"n", "ARC", "*.TXT"});
  EXPECT_THAT(r.out, HasSubstr("Added 1 file(s) \n"));
  EXPECT_EQ(Names("ARC.KLV"), "A.TXT;B.TXT;C.TXT;");
}

TEST_F(AddTest, FreshenReplacesOnlyNewerFilesInPlace) {
  Dir().WriteFile("A.TXT", "a");
  Dir().WriteFile("B.TXT", "b");
  Dir().SetMtime("A.TXT", 1995, 1, 1, 10, 0, 0);
  Dir().SetMtime("B.TXT", 1995, 1, 1, 10, 0, 0);
  Kelvo({"a", "ARC", "*.TXT"});
  std::string before = Dir().ReadFile("ARC.KLV");
  RunResult r = Kelvo({"f", "ARC", "*.TXT"});
  EXPECT_THAT(r.out, HasSubstr("Updated 0 file(s) \n"));
  EXPECT_EQ(Dir().ReadFile("ARC.KLV").substr(8), before.substr(8));
  Dir().WriteFile("A.TXT", "newer a");
  Dir().SetMtime("A.TXT", 1996, 1, 1, 10, 0, 0);
  Dir().WriteFile("C.TXT", "not in the archive");
  r = Kelvo({"f", "ARC", "*.TXT"});
  EXPECT_THAT(r.out, HasSubstr("Updating: A.TXT"));
  EXPECT_THAT(r.out, HasSubstr("Updated 1 file(s) \n"));
  EXPECT_THAT(r.out, Not(HasSubstr("Added")));
  EXPECT_EQ(Names("ARC.KLV"), "A.TXT;B.TXT;");
  EXPECT_EQ(Entry("ARC.KLV", "A.TXT").originalSize, 7u);
}

TEST_F(AddTest, FreshenDoesNotFollowNamesOutOfTheCurrentDirectory) {
  Dir().MakeDir("work");
  Dir().WriteFile("OUTSIDE.TXT", "not to be taken");
  Dir().SetMtime("OUTSIDE.TXT", 2030, 1, 1, 0, 0, 0);
  std::string bytes = ArchiveBytes({Stored("..\\OUTSIDE.TXT", "old")});
  Dir().WriteFile("work/ARC.KLV", bytes);
  Dir().WriteFile("work/HERE.TXT", "selected, not in the archive");
  RunResult r = Checked(Run(e2e::RequireProgram("kelvo"),
                            {.args = {"f", "ARC", "*.TXT"}, .cwd = Dir().PathOf("work")}));
  EXPECT_THAT(r.out, HasSubstr("Updated 0 file(s) "));
  EXPECT_EQ(Dir().ReadFile("work/ARC.KLV").substr(8), bytes.substr(8));
}

TEST_F(AddTest, FreshenWithADirectoryPatternComparesFileNamesOnly) {
  Dir().WriteFile("ARC.KLV", ArchiveBytes({Stored("SUB\\X.C", "old sub"),
                                           Stored("OTHER\\X.C", "old other"),
                                           Stored("SUB\\Y.H", "old y")}));  // dated 1993
  Dir().WriteFile("SUB/X.C", "new sub");
  Dir().WriteFile("OTHER/X.C", "new other");
  Dir().WriteFile("SUB/Y.H", "new y");
  RunResult r = Kelvo({"f", "ARC", "SUB\\*.C"});
  // Every entry whose file-name part matches is freshened from its disk file
  // named as stored, whatever its directory.
  EXPECT_THAT(r.out, HasSubstr("Updating: SUB\\X.C"));
  EXPECT_THAT(r.out, HasSubstr("Updating: OTHER\\X.C"));
  EXPECT_THAT(r.out, Not(HasSubstr("Y.H")));
  EXPECT_THAT(r.out, HasSubstr("Updated 2 file(s) \n"));
  EXPECT_EQ(Names("ARC.KLV"), "SUB\\X.C;OTHER\\X.C;SUB\\Y.H;");
  EXPECT_EQ(Entry("ARC.KLV", "OTHER\\X.C").originalSize, 9u);
  EXPECT_EQ(Entry("ARC.KLV", "SUB\\Y.H").originalSize, 5u);
}

// A tree is updated with the pattern it was added with: an entry whose name
// is the key of a selected file is freshened from that file, wherever the
// file was found. Before, a tree added under its full path ('SRC\*.*') was
// looked for from the current directory and never freshened, and one added
// by its directory name matched no pattern: both reported no change.
TEST_F(AddTest, ATreeIsFreshenedWithThePatternItWasAddedWith) {
  struct Case {
    const char* name;
    std::vector<std::string> add, update;
    const char* entries;  // afterwards
  } cases[] = {
      {"DirectoryName", {"a", "/r", "ARC", "SRC"}, {"u", "/r", "ARC", "SRC"},
       "SRC\\LIB\\ADD.C;SRC\\MAIN.C;SRC\\NEW.C;"},
      {"FreshenDirectoryName", {"a", "/r", "ARC", "SRC"}, {"f", "/r", "ARC", "SRC"},
       "SRC\\LIB\\ADD.C;SRC\\MAIN.C;"},
      {"PatternWithADirectory", {"a", "/r", "ARC", "SRC\\*.*"}, {"u", "/r", "ARC", "SRC\\*.*"},
       ""},  // names under the full path of the scratch directory, checked below
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Dir().WriteFile("SRC/MAIN.C", "int main(void) { return 0; }\n");
    Dir().WriteFile("SRC/LIB/ADD.C", "int add(int a, int b) { return a + b; }\n");
    Dir().SetMtime("SRC/LIB/ADD.C", 2020, 1, 1, 10, 0, 0);
    std::remove(Dir().PathOf("SRC/NEW.C").c_str());
    std::remove(Dir().PathOf("ARC.KLV").c_str());
    Kelvo(c.add);
    Dir().WriteFile("SRC/LIB/ADD.C", "int add(int a, int b) { return a + b; } /* more */\n");
    Dir().SetMtime("SRC/LIB/ADD.C", 2021, 1, 1, 10, 0, 0);
    Dir().WriteFile("SRC/NEW.C", "int n;\n");
    RunResult r = Kelvo(c.update);
    EXPECT_THAT(r.out, HasSubstr("Updating: "));
    std::vector<EntrySpan> entries = ParseArchive(Dir().ReadFile("ARC.KLV"));
    if (*c.entries) {
      EXPECT_EQ(Names("ARC.KLV"), c.entries);
    }
    ASSERT_GE(entries.size(), 2u);
    EXPECT_EQ(entries[0].name.substr(entries[0].name.size() - 9), "LIB\\ADD.C");
    EXPECT_EQ(entries[0].originalSize, 51u);  // freshened in place
    EXPECT_EQ(entries.size(), c.update[0] == std::string("f") ? 2u : 3u);
  }
}

// ---- Long names: the file list is searched by the whole stored name ---------------

TEST_F(AddTest, FileWhoseNameBeginsALongerEntryLeavesThatEntryAlone) {
  // The archived name is the 64-character name of the file with more after
  // it: another file, whose entry stays.
  const std::string name64 = std::string(60, 'P') + ".TXT";
  const std::string name70 = name64 + "BACKUP";
  Dir().WriteFile("ARC.KLV", ArchiveBytes({Stored(name70, "the longer one")}));
  Dir().WriteFile(name64, "the shorter one");
  RunResult r = Kelvo({"a", "ARC", name64});
  EXPECT_THAT(r.out, HasSubstr("Added 1 file(s) \n"));
  EXPECT_EQ(Names("ARC.KLV"), name70 + ";" + name64 + ";");
  EXPECT_EQ(Entry("ARC.KLV", name70).originalSize, 14u);
  EXPECT_EQ(Entry("ARC.KLV", name64).originalSize, 15u);
}

TEST_F(AddTest, EntryNameLongerThanSixtyFourIsRecognised) {
  // A path with a directory is stored from the root, so this one is stored
  // with more than 64 characters; adding the file again replaces its entry.
  const std::string dirs = "DIRECTORYAAAA/DIRECTORYBBBB/DIRECTORYCCCC/DIRECTORYDDDD";
  Dir().WriteFile(dirs + "/F.TXT", "f");
  std::string pattern = dirs + "/F.TXT";
  for (char& c : pattern)
    if (c == '/') c = '\\';
  Kelvo({"a", "ARC", pattern});
  std::vector<EntrySpan> entries = ParseArchive(Dir().ReadFile("ARC.KLV"));
  ASSERT_EQ(entries.size(), 1u);
  ASSERT_GT(entries[0].name.size(), 64u);
  Dir().WriteFile(dirs + "/F.TXT", "changed");
  RunResult r = Kelvo({"a", "ARC", pattern});
  EXPECT_THAT(r.out, HasSubstr("Added 1 file(s) \n"));
  entries = ParseArchive(Dir().ReadFile("ARC.KLV"));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].originalSize, 7u);
}

TEST_F(AddTest, UpdatingAnUnchangedTreeAgainAndAgainKeepsOneCopyOfALongPath) {
  const std::string deep = "deep/" + std::string(40, 'D') + "/" + std::string(30, 'E');
  Dir().WriteFile(deep + "/F.TXT", "f");
  Dir().WriteFile("deep/G.TXT", "g");
  for (int run = 1; run <= 3; ++run) {
    SCOPED_TRACE(run);
    RunResult r = Kelvo({"u", "/r", "ARC4", "deep\\*.*"});
    EXPECT_THAT(r.out, HasSubstr(run == 1 ? "Added 2 file(s) \n" : "Added 0 file(s) \n"));
    std::vector<EntrySpan> entries = ParseArchive(Dir().ReadFile("ARC4.KLV"));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_GT(entries[0].name.size(), 64u);
    EXPECT_NE(entries[0].name, entries[1].name);
  }
}

// A name an entry cannot hold (more than 255 characters with its directory)
// is left out with a line naming it, and the rest is added: a file deep in
// the tree, a subdirectory too deep to be searched, a pattern whose full path
// is too long. The run ends with status 2, as one that did not do all it was
// asked.
TEST_F(AddTest, NamesTooLongForAnEntryAreLeftOutWithALine) {
  const std::string dir = std::string(200, 'D');
  const std::string longName = std::string(60, 'N') + ".TXT";
  Dir().WriteFile(dir + "/" + longName, "long");
  Dir().WriteFile(dir + "/S.TXT", "short");
  const std::string deeper = std::string(51, 'E');  // dir\deeper\*.* is 256 long
  Dir().WriteFile(dir + "/" + deeper + "/X.TXT", "deeper");
  Dir().WriteFile("A.TXT", "a");
  const std::string tail = "] is too long (255 characters at most), skipped.\n";
  RunResult r = KelvoEnding(2, {"a", "/r", "ARC", "*.TXT"});
  EXPECT_THAT(r.out, HasSubstr("Name [" + dir + "\\" + longName + tail));
  EXPECT_THAT(r.out, HasSubstr("Name [" + dir + "\\" + deeper + "\\" + tail));
  EXPECT_THAT(r.out, HasSubstr("Added 2 file(s) \n"));
  EXPECT_EQ(Names("ARC.KLV"), "A.TXT;" + dir + "\\S.TXT;");

  // Named by a pattern: its full path, from the root, is what is too long
  // (the pattern given twice is named once).
  const std::string word = dir + "\\" + std::string(45, 'M') + ".TXT";
  Dir().WriteFile(dir + "/" + std::string(45, 'M') + ".TXT", "m");
  RunResult named = KelvoEnding(2, {"a", "ARC2", word, word, "A.TXT"});
  const size_t at = named.out.find("Name [C:\\");
  ASSERT_NE(at, std::string::npos) << named.out;
  const size_t end = named.out.find(tail, at);
  ASSERT_NE(end, std::string::npos) << named.out;
  const std::string shown = named.out.substr(at + 6, end - at - 6);
  EXPECT_GT(shown.size(), 255u);
  EXPECT_TRUE(shown.ends_with("\\" + word)) << shown;
  EXPECT_EQ(named.out.find("Name [", end), std::string::npos) << named.out;
  EXPECT_EQ(Names("ARC2.KLV"), "A.TXT;");
}

TEST_F(AddTest, UpdateCountsUpdatedAndNewFilesInOneLine) {
  Dir().WriteFile("A.TXT", "a");
  Dir().WriteFile("B.TXT", "b");
  Dir().SetMtime("A.TXT", 1995, 1, 1, 10, 0, 0);
  Dir().SetMtime("B.TXT", 1995, 1, 1, 10, 0, 0);
  Kelvo({"a", "ARC", "*.TXT"});
  Dir().WriteFile("B.TXT", "newer b");
  Dir().SetMtime("B.TXT", 1996, 1, 1, 10, 0, 0);
  Dir().WriteFile("C.TXT", "c");
  RunResult r = Kelvo({"u", "ARC", "*.TXT"});
  EXPECT_THAT(r.out, Not(HasSubstr("Updated")));
  EXPECT_THAT(r.out, HasSubstr("Updating: B.TXT"));
  EXPECT_THAT(r.out, HasSubstr("Adding: C.TXT"));
  EXPECT_THAT(r.out, Not(HasSubstr("Adding: A.TXT")));
  EXPECT_THAT(r.out, HasSubstr("Added 2 file(s) \n"));
  EXPECT_EQ(Names("ARC.KLV"), "A.TXT;B.TXT;C.TXT;");
}

TEST_F(AddTest, FreshenOrUpdateOfAMissingArchiveAddsEverything) {
  for (const char* command : {"f", "u"}) {
    Dir().WriteFile("A.TXT", "a");
    Dir().WriteFile("B.TXT", "b");
    RunResult r = Kelvo({command, "ARC", "*.TXT"});
    EXPECT_THAT(r.out, HasSubstr("Create archive - ARC.KLV\n")) << command;
    EXPECT_THAT(r.out, HasSubstr("Added 2 file(s) \n")) << command;
    EXPECT_EQ(Names("ARC.KLV"), "A.TXT;B.TXT;") << command;
    std::remove(Dir().PathOf("ARC.KLV").c_str());
  }
}

TEST_F(AddTest, NothingSelectedChangesNothing) {
  Dir().WriteFile("ARC.KLV", ArchiveBytes({Stored("A.TXT", "a")}));
  std::string before = Dir().ReadFile("ARC.KLV");
  RunResult r = KelvoEnding(186, {"a", "ARC", "*.NONE"});
  EXPECT_THAT(r.out, HasSubstr("File(s) not found."));
  EXPECT_EQ(Dir().ReadFile("ARC.KLV"), before);
  EXPECT_TRUE(NoScratchFiles());
}

TEST_F(AddTest, SelfExtractingArchiveStaysSoWhenUpdated) {
  Dir().WriteFile("A.TXT", "a");
  Dir().WriteFile("B.TXT", "b");
  RunResult r = Kelvo({"s", "SETUP", "A.TXT"});
  EXPECT_THAT(r.out, HasSubstr("Create archive - SETUP.EXE\n"));
  std::string first = Dir().ReadFile("SETUP.EXE");
  ASSERT_GE(first.size(), 8u);
  // The stub, if this build carries one, comes first, then the archive.
  r = Kelvo({"a", "SETUP.EXE", "B.TXT"});
  EXPECT_THAT(r.out, HasSubstr("Open archive - SETUP.EXE\n"));
  std::string second = Dir().ReadFile("SETUP.EXE");
  EXPECT_EQ(second.substr(0, 2), first.substr(0, 2));
  RunResult list = Kelvo({"l", "SETUP.EXE"});
  EXPECT_THAT(list.out, HasSubstr(" A.TXT "));
  EXPECT_THAT(list.out, HasSubstr(" B.TXT "));
  EXPECT_THAT(list.out, HasSubstr("   2 file(s) "));
}

// ---- m -------------------------------------------------------------------------

TEST_F(AddTest, MoveDeletesTheSourcesAfterTheArchiveIsInPlace) {
  Dir().WriteFile("A.TXT", "a");
  Dir().WriteFile("B.TXT", "b");
  Dir().WriteFile("KEEP.C", "c");
  Dir().SetReadOnly("B.TXT", true);
  RunResult r = Kelvo({"m", "ARC", "*.TXT"});
  EXPECT_THAT(r.out, HasSubstr("Added 2 file(s) \nDeleted 2 file(s) \n"));
  EXPECT_EQ(Dir().List(), (std::vector<std::string>{"ARC.KLV", "KEEP.C"}));
  EXPECT_EQ(Names("ARC.KLV"), "A.TXT;B.TXT;");
  Kelvo({"e", "ARC"});
  EXPECT_EQ(Dir().ReadFile("A.TXT"), "a");
}

// The run ends with the status of a failed write (101): the new archive is
// not where the command line said it would be.
TEST_F(AddTest, MoveKeepsTheSourcesWhenTheArchiveCannotBePutInPlace) {
  Dir().WriteFile("A.TXT", "a");
  Dir().MakeDir("ARC.KLV");  // the new archive cannot take this name
  RunResult r = KelvoEnding(101, {"m", "ARC", "A.TXT"});
  EXPECT_THAT(r.out, HasSubstr("Added 1 file(s) \n"));
  EXPECT_THAT(r.out, HasSubstr("Archive [ARC.KLV] not replaced; the new archive is kept as [ARC."));
  EXPECT_THAT(r.out, Not(HasSubstr("Deleted")));
  EXPECT_EQ(Dir().ReadFile("A.TXT"), "a");
}

// With /t a file is moved only into an archive that passed its test: when
// the test finds an entry that fails (here one kept from the old archive),
// the archive is written but no file is deleted, and the run ends with 2.
TEST_F(AddTest, MoveWithAFailedTestDeletesNothing) {
  TestEntry bad = Stored("BAD.TXT", "bad");
  bad.checkValue = 0x1234;
  Dir().WriteFile("ARC.KLV", ArchiveBytes({bad}));
  Dir().WriteFile("C.TXT", "c");
  RunResult r = KelvoEnding(2, {"m", "/t", "ARC", "C.TXT", "BAD.TXT"});
  EXPECT_THAT(r.out, HasSubstr("CRC Error ! "));
  EXPECT_THAT(r.out, HasSubstr("Files not deleted: the archive failed its test.\n"));
  EXPECT_THAT(r.out, Not(HasSubstr("Deleted")));
  EXPECT_EQ(Dir().ReadFile("C.TXT"), "c");
  EXPECT_EQ(Names("ARC.KLV"), "BAD.TXT;C.TXT;");
  EXPECT_TRUE(NoScratchFiles());
}

TEST_F(AddTest, MoveWithFreshenDeletesNothing) {
  Dir().WriteFile("A.TXT", "a");
  Kelvo({"a", "ARC", "A.TXT"});
  Dir().WriteFile("A.TXT", "newer");
  Dir().SetMtime("A.TXT", 2030, 1, 1, 0, 0, 0);
  RunResult r = Kelvo({"m", "/f", "ARC", "A.TXT"});
  EXPECT_THAT(r.out, HasSubstr("Updated 1 file(s) "));
  EXPECT_THAT(r.out, Not(HasSubstr("Deleted")));
  EXPECT_TRUE(Dir().Exists("A.TXT"));
}

TEST_F(AddTest, MoveWithNewOnlyKeepsFilesAlreadyInTheArchive) {
  Dir().WriteFile("A.TXT", "a");
  Kelvo({"a", "ARC", "A.TXT"});
  Dir().WriteFile("B.TXT", "b");
  RunResult r = Kelvo({"m", "/n", "ARC", "*.TXT"});
  EXPECT_THAT(r.out, HasSubstr("Added 1 file(s) \nDeleted 1 file(s) \n"));
  EXPECT_TRUE(Dir().Exists("A.TXT"));  // not added, so not moved
  EXPECT_FALSE(Dir().Exists("B.TXT"));
  EXPECT_EQ(Names("ARC.KLV"), "A.TXT;B.TXT;");
}

TEST_F(AddTest, MoveQuitAtTheVolumeQuestionKeepsEverySource) {
  KELVO_REQUIRE_TERMINAL();
  Dir().WriteFile("A.BIN", Noise(30000, 1));
  Dir().WriteFile("B.BIN", Noise(30000, 2));
  RunResult r =
      KelvoAnswering({"m", "/v50000", "FOO", "*.BIN"}, {Expect(VolumeQuestion), Key("q")}, 1);
  EXPECT_TRUE(Dir().Exists("A.BIN"));
  EXPECT_TRUE(Dir().Exists("B.BIN"));
  EXPECT_EQ(Names("FOO.KLV"), "A.BIN;");
  EXPECT_THAT(r.out, Not(HasSubstr("Deleted")));
}

// ---- Entries as written ----------------------------------------------------------

TEST_F(AddTest, MethodAndRatioAtTheBoundaries) {
  Dir().WriteFile("A3.TXT", "a\r\n");
  Dir().WriteFile("ENDCR.TXT", "a\r\nb\r");
  Dir().WriteFile("S60.BIN", std::string(60, 'x'));
  Dir().WriteFile("D61.BIN", std::string(61, 'x'));
  Dir().WriteFile("EMPTY.BIN", "");
  RunResult r = Kelvo({"a", "ARC", "*.*"});
  EXPECT_THAT(r.out, HasSubstr("A3.TXT        66.7%  \n"));
  EXPECT_THAT(r.out, HasSubstr("S60.BIN        100%  \n"));
  EXPECT_THAT(r.out, HasSubstr("EMPTY.BIN        0%  \n"));
  EntrySpan a3 = Entry("ARC.KLV", "A3.TXT");
  EXPECT_EQ(a3.method, 0);
  EXPECT_EQ(a3.flags & FlagText, FlagText);
  EXPECT_EQ(a3.originalSize, 3u);
  EXPECT_EQ(a3.packedSize, 2u);
  EXPECT_EQ(a3.checkValue, StoredCheck("a\r\n"));
  EntrySpan endcr = Entry("ARC.KLV", "ENDCR.TXT");
  EXPECT_EQ(endcr.flags & FlagText, 0);
  EXPECT_EQ(endcr.packedSize, 5u);
  EXPECT_EQ(Entry("ARC.KLV", "S60.BIN").method, 0);
  EXPECT_EQ(Entry("ARC.KLV", "D61.BIN").method, 2);
  EntrySpan empty = Entry("ARC.KLV", "EMPTY.BIN");
  EXPECT_EQ(empty.packedSize, 0u);
  EXPECT_EQ(empty.checkValue, 0x4038);
  // Everything comes back as it was.
  for (const char* name : {"A3.TXT", "ENDCR.TXT", "S60.BIN", "D61.BIN", "EMPTY.BIN"})
    std::rename(Dir().PathOf(name).c_str(), Dir().PathOf(std::string(name) + ".ORIG").c_str());
  r = Kelvo({"e", "ARC"});
  EXPECT_THAT(r.out, HasSubstr("Extracted 5 file(s) "));
  EXPECT_THAT(r.out, Not(HasSubstr("CRC Error")));
  for (const char* name : {"A3.TXT", "ENDCR.TXT", "S60.BIN", "D61.BIN", "EMPTY.BIN"})
    EXPECT_EQ(Dir().ReadFile(name), Dir().ReadFile(std::string(name) + ".ORIG")) << name;
}

TEST_F(AddTest, CommentsUntilTheFirstEmptyAnswer) {
  Dir().WriteFile("A.TXT", "a");
  Dir().WriteFile("B.TXT", "b");
  Dir().WriteFile("C.TXT", "c");
  RunResult r = Kelvo({"a", "/c", "ARC", "*.TXT"}, std::string("about a\n\nnever asked\n"));
  size_t first = r.out.find("Comment:    ");
  ASSERT_NE(first, std::string::npos) << r.out;
  size_t second = r.out.find("Comment:    ", first + 1);
  ASSERT_NE(second, std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Comment:    ", second + 1), std::string::npos) << r.out;
  EntrySpan a = Entry("ARC.KLV", "A.TXT");
  EXPECT_EQ(a.flags & FlagComment, FlagComment);
  EXPECT_EQ(a.comment, "about a");
  EXPECT_EQ(Entry("ARC.KLV", "B.TXT").flags & FlagComment, 0);
  EXPECT_EQ(Entry("ARC.KLV", "C.TXT").flags & FlagComment, 0);
  RunResult list = Kelvo({"l", "/c", "ARC"});
  EXPECT_THAT(list.out, HasSubstr("   Stored about a\n"));
}

TEST_F(AddTest, GarbleWithRightWrongAndNoPassword) {
  Dir().WriteFile("SMALL.TXT", "a secret");
  Dir().WriteFile("LARGE.TXT", std::string(2000, 'q') + "a longer secret\r\n");
  Kelvo({"a", "/gsecret", "ARC", "*.TXT"});
  EXPECT_EQ(Entry("ARC.KLV", "SMALL.TXT").flags & FlagGarbled, FlagGarbled);
  std::rename(Dir().PathOf("SMALL.TXT").c_str(), Dir().PathOf("SMALL.ORG").c_str());
  std::rename(Dir().PathOf("LARGE.TXT").c_str(), Dir().PathOf("LARGE.ORG").c_str());
  RunResult right = Kelvo({"t", "/gSECRET", "ARC"});
  EXPECT_THAT(right.out, Not(HasSubstr("damaged")));
  EXPECT_THAT(right.out, HasSubstr("Tested 2 file(s) "));
  for (const char* password : {"/gWRONG", ""}) {
    Dir().WriteFile("SMALL.TXT", "precious");
    Dir().WriteFile("LARGE.TXT", "precious");
    std::vector<std::string> args = {"e", "/y", "ARC"};
    if (*password) args.push_back(password);
    RunResult r = KelvoEnding(2, args);
    size_t first = r.out.find("File damaged or garbled.");
    ASSERT_NE(first, std::string::npos) << r.out;
    EXPECT_NE(r.out.find("File damaged or garbled.", first + 1), std::string::npos) << r.out;
    // What did not restore never replaces a file.
    EXPECT_EQ(Dir().ReadFile("SMALL.TXT"), "precious");
    EXPECT_EQ(Dir().ReadFile("LARGE.TXT"), "precious");
  }
  Kelvo({"e", "/y", "/gSecret", "ARC"});
  EXPECT_EQ(Dir().ReadFile("SMALL.TXT"), Dir().ReadFile("SMALL.ORG"));
  EXPECT_EQ(Dir().ReadFile("LARGE.TXT"), Dir().ReadFile("LARGE.ORG"));
}

TEST_F(AddTest, DamagedDensedEntryBetweenGoodOnes) {
  std::string text;
  for (int i = 0; i < 300; ++i) text += "line " + std::to_string(i * 7919 % 1000) + " of text\r\n";
  Dir().WriteFile("A.TXT", "first");
  Dir().WriteFile("B.TXT", text);
  Dir().WriteFile("C.TXT", "last");
  Kelvo({"a", "ARC", "*.TXT"});
  std::string bytes = Dir().ReadFile("ARC.KLV");
  EntrySpan b = Entry("ARC.KLV", "B.TXT");
  ASSERT_EQ(b.method, 2);
  for (size_t i = b.dataOffset + b.packedSize / 3; i < b.dataOffset + b.packedSize / 2; ++i)
    bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
  Dir().WriteFile("ARC.KLV", bytes);
  Dir().WriteFile("B.TXT", "precious");
  std::rename(Dir().PathOf("A.TXT").c_str(), Dir().PathOf("A.ORG").c_str());
  std::rename(Dir().PathOf("C.TXT").c_str(), Dir().PathOf("C.ORG").c_str());
  RunResult r = KelvoEnding(2, {"e", "/y", "ARC"});
  EXPECT_TRUE(r.out.find("File damaged or garbled.") != std::string::npos ||
              r.out.find("CRC Error ! ") != std::string::npos)
      << r.out;
  EXPECT_EQ(Dir().ReadFile("A.TXT"), "first");
  EXPECT_EQ(Dir().ReadFile("C.TXT"), "last");
  EXPECT_THAT(r.out, HasSubstr("Extracted 3 file(s) "));
  EXPECT_TRUE(NoScratchFiles());
}

// ---- Volumes ---------------------------------------------------------------------

class VolumeTest : public AddTest {
 protected:
  void SetUp() override {
    // Five files that do not compress, 20000 bytes each: a volume of 50000
    // bytes holds two of them.
    for (int i = 0; i < 5; ++i)
      Dir().WriteFile(std::string(1, static_cast<char>('A' + i)) + ".BIN", Noise(20000, i + 1));
  }
};

TEST_F(VolumeTest, YesStartsEachNewVolume) {
  KELVO_REQUIRE_TERMINAL();
  RunResult r =
      KelvoAnswering({"a", "/v50000", "FOO", "*.BIN"},
                     {Expect(VolumeQuestion), Key("y"), Expect(VolumeQuestion), Key("y")});
  EXPECT_EQ(Names("FOO.KLV"), "A.BIN;B.BIN;");
  EXPECT_EQ(Names("FOO.01A"), "C.BIN;D.BIN;");
  EXPECT_EQ(Names("FOO.02A"), "E.BIN;");
  EXPECT_THAT(r.out, HasSubstr("Added 2 file(s) \n\nCreate archive - FOO.01A\n"));
  EXPECT_THAT(r.out, HasSubstr("Added 2 file(s) \n\nCreate archive - FOO.02A\n"));
  EXPECT_THAT(r.out, HasSubstr("Added 5 file(s) \n"));
  EXPECT_TRUE(NoScratchFiles());
  // The walks follow the set.
  RunResult list = Kelvo({"l", "/v1", "/y", "FOO"});
  EXPECT_THAT(list.out, HasSubstr("   1 file(s) "));
  EXPECT_THAT(list.out, HasSubstr("Open archive - FOO.02A"));
}

TEST_F(VolumeTest, NoStaysInTheVolumeAndAlwaysStopsAsking) {
  KELVO_REQUIRE_TERMINAL();
  Dir().WriteFile("F.BIN", Noise(20000, 6));
  Dir().WriteFile("G.BIN", Noise(20000, 7));
  RunResult r =
      KelvoAnswering({"a", "/v50000", "FOO", "*.BIN"},
                     {Expect(VolumeQuestion), Key("n"), Expect(VolumeQuestion), Key("a")});
  // No: the volume grows, and the next file is measured against the whole
  // volume size again.
  EXPECT_EQ(Names("FOO.KLV"), "A.BIN;B.BIN;C.BIN;D.BIN;");
  // After Always the next full volume is started without a question.
  EXPECT_EQ(Names("FOO.01A"), "E.BIN;F.BIN;");
  EXPECT_EQ(Names("FOO.02A"), "G.BIN;");
  size_t questions = 0;
  for (size_t at = r.console.find("Volume is full"); at != std::string::npos;
       at = r.console.find("Volume is full", at + 1))
    ++questions;
  EXPECT_EQ(questions, 2u);
}

// With /t a full volume is tested before the question; after No the run
// goes on writing the volume it has just tested.
TEST_F(VolumeTest, NoAfterTheTestGoesOnWritingTheTestedVolume) {
  KELVO_REQUIRE_TERMINAL();
  RunResult r =
      KelvoAnswering({"a", "/v50000", "/t", "FOO", "*.BIN"},
                     {Expect(VolumeQuestion), Key("n"), Expect(VolumeQuestion), Key("a")});
  EXPECT_EQ(Names("FOO.KLV"), "A.BIN;B.BIN;C.BIN;D.BIN;");
  EXPECT_EQ(Names("FOO.01A"), "E.BIN;");
  // The second test of the first volume meets the files written after the
  // first test.
  EXPECT_THAT(r.out, HasSubstr("Tested 2 file(s) \n"));
  EXPECT_THAT(r.out, HasSubstr("Tested 4 file(s) \n"));
  EXPECT_THAT(r.out, HasSubstr("Added 5 file(s) \n"));
  EXPECT_THAT(r.out, Not(HasSubstr("error")));
  EXPECT_TRUE(NoScratchFiles());
}

// An update that freshens entries and adds files beyond the first volume
// cuts every further volume at the size asked: the entries freshened in the
// first volume take room from that volume alone (the further volumes had
// been cut at the room they left, here one file each).
TEST_F(VolumeTest, FurtherVolumesOfAnUpdateHaveTheSizeAsked) {
  for (const char* threads : {"KELVO_THREADS=1", "KELVO_THREADS=4"}) {
    SCOPED_TRACE(threads);
    const std::vector<std::string> env = {threads};
    Dir().SetMtime("A.BIN", 2020, 1, 1, 12, 0, 0);
    Dir().SetMtime("B.BIN", 2020, 1, 1, 12, 0, 0);
    Checked(Run(e2e::RequireProgram("kelvo"),
                {.args = {"a", "/v50000", "/y", "FOO", "A.BIN", "B.BIN"}, .env = env}));
    Dir().SetMtime("A.BIN", 2021, 1, 1, 12, 0, 0);
    Dir().SetMtime("B.BIN", 2021, 1, 1, 12, 0, 0);
    RunResult r = Checked(Run(e2e::RequireProgram("kelvo"),
                              {.args = {"u", "/v50000", "/y", "FOO", "*.BIN"}, .env = env}));
    EXPECT_EQ(Names("FOO.KLV"), "A.BIN;B.BIN;");
    EXPECT_EQ(Names("FOO.01A"), "C.BIN;D.BIN;");
    EXPECT_EQ(Names("FOO.02A"), "E.BIN;");
    EXPECT_FALSE(Dir().Exists("FOO.03A"));
    EXPECT_THAT(r.out, HasSubstr("Updating: A.BIN"));
    for (const char* volume : {"FOO.KLV", "FOO.01A", "FOO.02A"})
      std::remove(Dir().PathOf(volume).c_str());
  }
}

TEST_F(VolumeTest, QuitKeepsTheVolumeWrittenSoFar) {
  KELVO_REQUIRE_TERMINAL();
  RunResult r =
      KelvoAnswering({"a", "/v50000", "FOO", "*.BIN"}, {Expect(VolumeQuestion), Key("q")}, 1);
  EXPECT_EQ(Names("FOO.KLV"), "A.BIN;B.BIN;");
  EXPECT_FALSE(Dir().Exists("FOO.01A"));
  EXPECT_THAT(r.out, Not(HasSubstr("Archive deleted")));
  EXPECT_TRUE(NoScratchFiles());
}

// A long archive name with a short extension: the further volumes' names
// are longer still, and each keeps a name of its own.
TEST_F(VolumeTest, LongVolumeNamesStayDistinct) {
  const std::string base = std::string(62, 'L');
  Kelvo({"a", "/v50000", "/y", base + ".K", "*.BIN"});
  EXPECT_EQ(Names(base + ".K"), "A.BIN;B.BIN;");
  EXPECT_EQ(Names(base + ".01A"), "C.BIN;D.BIN;");
  EXPECT_EQ(Names(base + ".02A"), "E.BIN;");
  RunResult list = Kelvo({"l", "/v1", "/y", base + ".K"});
  EXPECT_THAT(list.out, HasSubstr("Open archive - " + base + ".02A\n"));
  EXPECT_TRUE(NoScratchFiles());
}

// A further volume whose name would pass 255 characters has no name of its
// own (cut, the names would be one): the set goes on in the volume it has.
TEST_F(VolumeTest, NoFurtherVolumeWithoutARoomyName) {
  const std::string dir = std::string(120, 'D');
  const std::string base = std::string(131, 'L');
  Dir().MakeDir(dir);
  const std::string name = dir + "\\" + base + ".K";  // 254 characters
  RunResult r = Kelvo({"a", "/v50000", "/y", name, "*.BIN"});
  EXPECT_THAT(r.out, HasSubstr("Added 5 file(s) \n"));
  EXPECT_EQ(Names(dir + "/" + base + ".K"), "A.BIN;B.BIN;C.BIN;D.BIN;E.BIN;");
  EXPECT_EQ(Dir().List(dir), std::vector<std::string>{base + ".K"});
  RunResult list = Kelvo({"l", "/v1", "/y", name});
  EXPECT_THAT(list.out, HasSubstr("\n   5 file(s) "));
  EXPECT_EQ(list.out.find("Open archive - "), list.out.rfind("Open archive - "));
}

// A new archive, or a full volume, that cannot take its name stays under the
// name it was written as, a line says so, and the run ends with the status
// of a failed write (101), not as one that did all it was asked. A volume
// set ends with such a volume: every volume's new copy has the same name,
// so a next volume would empty the one kept (the line would name a file
// that no longer holds its entries).
TEST_F(VolumeTest, AnArchiveThatCannotTakeItsNameEndsAsAFailedWrite) {
  struct Case {
    std::vector<std::string> args;
    std::string kept;  // the names the kept archive holds
  };
  const Case cases[] = {
      {{"a", "ARC", "A.BIN"}, "A.BIN;"},
      {{"a", "/v50000", "/y", "ARC", "*.BIN"}, "A.BIN;B.BIN;"},  // the first volume
  };
  Dir().MakeDir("ARC.KLV");  // no archive can take this name
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1]);
    RunResult r = KelvoEnding(101, c.args);
    EXPECT_THAT(r.out,
                HasSubstr("Archive [ARC.KLV] not replaced; the new archive is kept as [ARC."));
    EXPECT_THAT(r.out, Not(HasSubstr("ARC.01A")));
    std::vector<std::string> left;
    for (const std::string& name : Dir().List())
      if (name.rfind("ARC.", 0) == 0 && name != "ARC.KLV") left.push_back(name);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(Names(left[0]), c.kept);
    std::remove(Dir().PathOf(left[0]).c_str());
  }
}

TEST_F(VolumeTest, TooSmallVolumeLeavesAHeaderOnlyFirstVolume) {
  RunResult r = Kelvo({"a", "/v1", "/y", "FOO", "A.BIN"});
  EXPECT_THAT(r.out, HasSubstr("Added 0 file(s) \n"));
  EXPECT_EQ(Dir().ReadFile("FOO.KLV").size(), 8u);
  EXPECT_EQ(Names("FOO.01A"), "A.BIN;");
}

TEST_F(VolumeTest, TestSwitchTestsEveryVolume) {
  RunResult r = Kelvo({"a", "/v50000", "/y", "/t", "FOO", "*.BIN"});
  // Each volume is tested after its count line, the last after the total.
  std::vector<std::string> lines = Lines(r.out);
  std::vector<std::string> marks;
  for (const std::string& line : lines) {
    if (line.rfind("Added ", 0) == 0 || line.rfind("Tested ", 0) == 0) marks.push_back(line);
  }
  EXPECT_THAT(marks, ElementsAre("Added 2 file(s) ", "Tested 2 file(s) ", "Added 2 file(s) ",
                                 "Tested 2 file(s) ", "Added 5 file(s) ", "Tested 1 file(s) "));
  EXPECT_EQ(Names("FOO.02A"), "E.BIN;");
}

TEST_F(AddTest, VolumesBeyondTheNinetyNinthKeepDistinctNames) {
  // One file a volume: FOO.KLV, FOO.01A ... FOO.99A, then FOO.100 and FOO.101.
  char name[16];
  for (int i = 0; i <= 101; ++i) {
    std::snprintf(name, sizeof name, "F%03d.TXT", i);
    Dir().WriteFile(name, "x");
  }
  RunResult r = Kelvo({"a", "/v1", "/y", "/p", "FOO", "*.TXT"});
  EXPECT_THAT(r.out, HasSubstr("Added 102 file(s) \n"));
  EXPECT_EQ(Names("FOO.KLV"), "F000.TXT;");
  EXPECT_EQ(Names("FOO.99A"), "F099.TXT;");
  EXPECT_EQ(Names("FOO.100"), "F100.TXT;");
  EXPECT_EQ(Names("FOO.101"), "F101.TXT;");
  // The walk follows the same names.
  RunResult t = Kelvo({"t", "/v1", "/y", "/p", "FOO"});
  size_t tested = 0;
  for (const std::string& line : Lines(t.out))
    if (line == "Tested 1 file(s) ") ++tested;
  EXPECT_EQ(tested, 102u);
}

// ---- Interrupted ---------------------------------------------------------------

// The break comes once the bar shows that the big file is being added; the
// bar is drawn only on a terminal.
TEST_F(AddTest, InterruptLeavesTheOldArchiveUnchanged) {
  KELVO_REQUIRE_TERMINAL();
  Dir().WriteFile("A.TXT", "a");
  Kelvo({"a", "ARC", "A.TXT"});
  std::string before = Dir().ReadFile("ARC.KLV");
  Dir().WriteFile("BIG.BIN", Noise(32 << 20, 7));
  RunResult r = Checked(RunScript(e2e::RequireProgram("kelvo"),
                                  {.args = {"a", "ARC", "BIG.BIN"}, .terminal = true},
                                  {Expect("\xE2\x96\x92", 30), e2e::Signal(SIGINT)}),
                        255);
  EXPECT_THAT(r.out, HasSubstr("Program canceled."));
  EXPECT_EQ(Dir().ReadFile("ARC.KLV"), before);
  EXPECT_TRUE(NoScratchFiles());
  EXPECT_EQ(Dir().List(), (std::vector<std::string>{"A.TXT", "ARC.KLV", "BIG.BIN"}));
}

}  // namespace
}  // namespace kelvo::commands_test
