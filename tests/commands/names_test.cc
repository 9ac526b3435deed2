// Names found on disk have one spelling, upper case as on a DOS drive:
// stored names, "Adding:" lines and the keys that a, u, f and m compare are
// the same whichever way a file was named, and two host files whose names
// differ only in case are one DOS file: one of them is used, the other is
// named on a line of its own and never touched.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/commands/command_test.h"

namespace kelvo::commands_test {
namespace {

using e2e::RunResult;
using ::testing::HasSubstr;
using ::testing::Not;

using NamesTest = CommandTest;

TEST_F(NamesTest, UpdatingATreeAddedByItsDirectoryNameKeepsOneEntryPerFile) {
  Dir().WriteFile("src/a.txt", "a\n");
  Dir().WriteFile("src/sub/b.txt", "b\n");
  Kelvo({"a", "/r", "R", "src"});
  Dir().WriteFile("src/a.txt", "a\nc\n");
  Dir().SetMtime("src/a.txt", Dir().Mtime("src/a.txt") + 10);
  RunResult r = Kelvo({"u", "/r", "R"});
  EXPECT_THAT(r.out, HasSubstr("Updating: SRC\\A.TXT"));
  EXPECT_THAT(r.out, Not(HasSubstr("Adding: ")));
  EXPECT_EQ(Names("R.KLV"), "SRC\\A.TXT;SRC\\SUB\\B.TXT;");
  EXPECT_EQ(Entry("R.KLV", "SRC\\A.TXT").originalSize, 4u);
}

// A tree of lower-case host names archived by one command and then worked on
// by another, from the tree's parent or from inside it: both runs name every
// file the same way, so nothing is stored twice.
TEST_F(NamesTest, RunsFromTheParentAndFromInsideTheTreeSeeOneSpelling) {
  struct Case {
    const char* label;
    const char* cwd;  // relative to the scratch directory
    std::vector<std::string> first, second;
    const char* names;    // the archive's entries after the second run
    const char* line;     // a line the second run prints
    bool sourcesDeleted;  // the second run moved the files
  } cases[] = {
      {"u from the parent", "", {"a", "/r", "R", "src"}, {"u", "/r", "R"},
       "SRC\\A.TXT;SRC\\SUB\\B.TXT;", "Updating: SRC\\A.TXT", false},
      {"f from the parent", "", {"a", "/r", "R", "src"}, {"f", "/r", "R"},
       "SRC\\A.TXT;SRC\\SUB\\B.TXT;", "Updating: SRC\\A.TXT", false},
      {"a again from the parent", "", {"a", "/r", "R", "src"}, {"a", "/r", "R", "src"},
       "SRC\\A.TXT;SRC\\SUB\\B.TXT;", "Adding: SRC\\SUB\\B.TXT", false},
      {"m from the parent", "", {"a", "/r", "R", "src"}, {"m", "/r", "R", "src"},
       "SRC\\A.TXT;SRC\\SUB\\B.TXT;", "Deleted 2 file(s) ", true},
      {"u from inside", "src", {"a", "/r", "..\\R"}, {"u", "/r", "../R"},
       "A.TXT;SUB\\B.TXT;", "Updating: A.TXT", false},
      {"f from inside", "src", {"a", "/r", "..\\R"}, {"f", "/r", "..\\R"},
       "A.TXT;SUB\\B.TXT;", "Updating: A.TXT", false},
      {"m from inside", "src", {"a", "/r", "..\\R"}, {"m", "/r", "..\\R", "*.*"},
       "A.TXT;SUB\\B.TXT;", "Adding: SUB\\B.TXT", true},
      {"u of a flat run from inside", "src", {"a", "..\\R", "*.TXT"}, {"u", "..\\R"},
       "A.TXT;", "Updating: A.TXT", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    e2e::TempDir dir;
    dir.WriteFile("src/a.txt", "a\n");
    dir.WriteFile("src/sub/b.txt", "b\n");
    dir.SetMtime("src/a.txt", 1000000000);
    dir.SetMtime("src/sub/b.txt", 1000000000);
    std::string cwd = dir.PathOf(c.cwd);
    auto kelvo = [&](const std::vector<std::string>& args) {
      return Checked(Run(e2e::RequireProgram("kelvo"), {.args = args, .cwd = cwd}));
    };
    kelvo(c.first);
    dir.WriteFile("src/a.txt", "a\nchanged\n");
    RunResult r = kelvo(c.second);
    EXPECT_THAT(r.out, HasSubstr(c.line)) << r.out;
    std::string names;
    for (const EntrySpan& e : ParseArchive(dir.ReadFile("R.KLV"))) {
      names += e.name + ";";
      if (e.name.find("A.TXT") != std::string::npos) {
        EXPECT_EQ(e.originalSize, 10u);
      }
    }
    EXPECT_EQ(names, c.names);
    EXPECT_EQ(dir.Exists("src/a.txt"), !c.sourcesDeleted);
    EXPECT_EQ(dir.Exists("src/sub/b.txt"), !c.sourcesDeleted);
  }
}

// Two host files of one DOS name: the one spelt as the DOS name is used, the
// other is named on a line and left alone by the move, and by extracting
// the moved file again, so no data is lost; with /y as well.
TEST_F(NamesTest, MovingOneOfTwoNamesOfOneFileAndExtractingItLosesNothing) {
  struct Edition {
    const char* program;
    const char* leftOut;  // the selection's line for the file left out
    const char* kept;     // the move's line for the file it does not delete
  } editions[] = {
      {"kelvo", "Name [upper.txt] differs from [UPPER.TXT] only in case, skipped.\n",
       "File [UPPER.TXT] not deleted, [upper.txt] would take its name.\n"},
      {"kelvo-ru", "Имя [upper.txt] отличается от [UPPER.TXT] только регистром, пропущено.\n",
       "Файл [UPPER.TXT] не удален, его имя получил бы [upper.txt].\n"},
  };
  for (const Edition& edition : editions) {
    SCOPED_TRACE(edition.program);
    std::string program = e2e::ProgramPath(edition.program);
    if (program.empty()) continue;
    e2e::TempDir dir;
    dir.WriteFile("UPPER.TXT", "u\n");
    dir.WriteFile("upper.txt", "l\n");
    auto kelvo = [&](const std::vector<std::string>& args, int status = 0) {
      return Checked(Run(program, {.args = args, .cwd = dir.Path()}), status);
    };
    // A file left out: the run did not do all it was asked.
    RunResult r = kelvo({"m", "ARC", "*.TXT"}, 2);
    EXPECT_THAT(r.out, HasSubstr(edition.leftOut));
    EXPECT_THAT(r.out, HasSubstr(edition.kept));
    EXPECT_EQ(ParseArchive(dir.ReadFile("ARC.KLV")).size(), 1u);
    EXPECT_EQ(dir.ReadFile("UPPER.TXT"), "u\n");
    EXPECT_EQ(dir.ReadFile("upper.txt"), "l\n");
    kelvo({"e", "/d", "/y", "ARC", "*.TXT"});
    EXPECT_EQ(dir.ReadFile("UPPER.TXT"), "u\n");
    EXPECT_EQ(dir.ReadFile("upper.txt"), "l\n");
    EXPECT_FALSE(dir.Exists("ARC.KLV"));
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"UPPER.TXT", "upper.txt"}));
  }
}

// Neither host name is spelt as the DOS name: the first in byte order stands
// for it. Adding, the date that f compares, and replacing on extraction all
// reach that file; its twin keeps its contents and its date.
TEST_F(NamesTest, EveryUseOfADosNameReachesTheFileTheSearchShowed) {
  Dir().WriteFile("Upper.txt", "kept\n");
  Dir().WriteFile("upper.txt", "twin, longer\n");
  Dir().SetMtime("Upper.txt", 1995, 1, 1, 10, 0, 0);
  Dir().SetMtime("upper.txt", 1995, 1, 1, 10, 0, 0);
  RunResult r = KelvoEnding(2, {"a", "ARC", "*.TXT"});
  EXPECT_THAT(r.out, HasSubstr("Adding: UPPER.TXT"));
  EXPECT_THAT(r.out, HasSubstr("Name [upper.txt] differs from [Upper.txt] only in case, skipped.\n"));
  EXPECT_EQ(Names("ARC.KLV"), "UPPER.TXT;");
  EXPECT_EQ(Entry("ARC.KLV", "UPPER.TXT").originalSize, 5u);

  // Only the twin is newer than the entry: nothing is freshened.
  Dir().SetMtime("upper.txt", 2030, 1, 1, 10, 0, 0);
  r = Kelvo({"f", "ARC"});
  EXPECT_THAT(r.out, HasSubstr("Updated 0 file(s) "));
  // Newer than the entry: freshened from the same file.
  Dir().WriteFile("Upper.txt", "kept, newer\n");
  Dir().SetMtime("Upper.txt", 2031, 1, 1, 10, 0, 0);
  r = Kelvo({"f", "ARC"});
  EXPECT_THAT(r.out, HasSubstr("Updated 1 file(s) "));
  EXPECT_EQ(Entry("ARC.KLV", "UPPER.TXT").originalSize, 12u);

  Dir().WriteFile("Upper.txt", "");
  Kelvo({"e", "/y", "ARC"});
  EXPECT_EQ(Dir().ReadFile("Upper.txt"), "kept, newer\n");
  EXPECT_EQ(Dir().ReadFile("upper.txt"), "twin, longer\n");
  EXPECT_EQ(Dir().List(), (std::vector<std::string>{"ARC.KLV", "Upper.txt", "upper.txt"}));
}

// Archives written by earlier versions on this host hold host spellings
// (SRC\a.txt) where the search now gives SRC\A.TXT. Both are one DOS name:
// a replaces the entry, u freshens it in place, n keeps it, and none of them
// adds a second entry beside it.
TEST_F(NamesTest, AnEntryStoredInAnotherCaseIsTheSelectedFilesEntry) {
  struct Case {
    const char* command;
    const char* names;     // the entries afterwards
    const char* contents;  // of the one entry
  } cases[] = {
      {"a", "SRC\\A.TXT;", "new\n"},
      {"u", "SRC\\a.txt;", "new\n"},
      {"n", "SRC\\a.txt;", "old\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    Dir().WriteFile("ARC.KLV", ArchiveBytes({Stored("SRC\\a.txt", "old\n")}));  // of 1993
    Dir().WriteFile("SRC/a.txt", "new\n");
    Kelvo({c.command, "/r", "ARC", "*.TXT"});
    EXPECT_EQ(Names("ARC.KLV"), c.names);
    const std::string bytes = Dir().ReadFile("ARC.KLV");
    const std::vector<EntrySpan> entries = ParseArchive(bytes);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(bytes.substr(entries[0].dataOffset, entries[0].packedSize), c.contents);
  }
}

// A host name holding a backslash cannot be named back on a DOS drive: it is
// left out with a line, the run ends with status 2, and the move deletes only
// what it archived.
TEST_F(NamesTest, AHostNameHoldingABackslashIsLeftOutWithALine) {
  struct Edition {
    const char* program;
    const char* line;
  } editions[] = {
      {"kelvo", "Name [a\\b.txt] holds a backslash, skipped.\n"},
      {"kelvo-ru", "Имя [a\\b.txt] содержит обратную косую черту, пропущено.\n"},
  };
  for (const Edition& edition : editions) {
    SCOPED_TRACE(edition.program);
    const std::string program = e2e::ProgramPath(edition.program);
    if (program.empty()) continue;
    e2e::TempDir dir;
    dir.WriteFile("a\\b.txt", "kept\n");
    dir.WriteFile("C.TXT", "c\n");
    RunResult r = Checked(Run(program, {.args = {"m", "ARC", "*.TXT"}, .cwd = dir.Path()}), 2);
    EXPECT_THAT(r.out, HasSubstr(edition.line));
    EXPECT_EQ(ParseArchive(dir.ReadFile("ARC.KLV")).size(), 1u);
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"ARC.KLV", "a\\b.txt"}));
  }
}

// A host name that holds a backslash (no name given to the program reaches
// it) or a control character (extraction refuses it as unsafe) could not
// come back out of an archive: the selection leaves such a file out with a
// line naming it, control characters shown as "?", so a move never deletes
// it; a directory of such a name is not searched. The other files go.
TEST_F(NamesTest, NamesThatCouldNotComeBackAreLeftOutAndNeverMoved) {
  struct Edition {
    const char* program;
    const char* backslash;
    const char* control;
    const char* controlDir;
  } editions[] = {
      {"kelvo", "Name [A\\B.TXT] holds a backslash, skipped.\n",
       "Name [TAB?NAME.TXT] holds a control character, skipped.\n",
       "Name [DIR?] holds a control character, skipped.\n"},
      {"kelvo-ru", "Имя [A\\B.TXT] содержит обратную косую черту, пропущено.\n",
       "Имя [TAB?NAME.TXT] содержит управляющий символ, пропущено.\n",
       "Имя [DIR?] содержит управляющий символ, пропущено.\n"},
  };
  for (const Edition& edition : editions) {
    SCOPED_TRACE(edition.program);
    std::string program = e2e::ProgramPath(edition.program);
    if (program.empty()) continue;
    e2e::TempDir dir;
    dir.WriteFile("A\\B.TXT", "backslash\n");
    dir.WriteFile("TAB\tNAME.TXT", "tab\n");
    dir.WriteFile("DIR\x1B/IN.TXT", "inside\n");
    dir.WriteFile("OK.TXT", "ok\n");
    // Files were left out with a line: the run ends with status 2.
    RunResult r =
        Checked(Run(program, {.args = {"m", "/r", "ARC", "*.TXT"}, .cwd = dir.Path()}), 2);
    EXPECT_THAT(r.out, HasSubstr(edition.backslash));
    EXPECT_THAT(r.out, HasSubstr(edition.control));
    EXPECT_THAT(r.out, HasSubstr(edition.controlDir));
    EXPECT_EQ(r.out.find('\t'), std::string::npos);
    EXPECT_EQ(r.out.find('\x1B'), std::string::npos);
    EXPECT_EQ(ParseArchive(dir.ReadFile("ARC.KLV")).size(), 1u);
    EXPECT_EQ(dir.ReadFile("A\\B.TXT"), "backslash\n");
    EXPECT_EQ(dir.ReadFile("TAB\tNAME.TXT"), "tab\n");
    EXPECT_EQ(dir.ReadFile("DIR\x1B/IN.TXT"), "inside\n");
    EXPECT_FALSE(dir.Exists("OK.TXT"));
  }
}

}  // namespace
}  // namespace kelvo::commands_test
