// The archive's own files and the add family: the archive, its new copy and
// the volumes of its set are never selected, however the archive word and
// the patterns name them; a volume set that is written anew leaves no
// volume of the set it replaced behind.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "tests/commands/command_test.h"

namespace kelvo::commands_test {
namespace {

using e2e::RunResult;
using ::testing::HasSubstr;
using ::testing::Not;

class ArchiveSetTest : public CommandTest {
 protected:
  // The DOS form of a path in the scratch directory: C: and the whole path
  // from the root, with backslashes.
  std::string DosPath(const std::string& rel) {
    std::string path = "C:" + Dir().PathOf(rel);
    for (char& c : path)
      if (c == '/') c = '\\';
    return path;
  }
  // Runs kelvo in the directory rel of the scratch directory.
  RunResult KelvoIn(const std::string& rel, std::vector<std::string> args, int status = 0) {
    return Checked(Run(e2e::RequireProgram("kelvo"),
                       {.args = std::move(args), .cwd = Dir().PathOf(rel)}),
                   status);
  }
  // The file-name parts of the entries of the archive rel, sorted.
  std::multiset<std::string> FileNames(const std::string& rel) {
    std::multiset<std::string> names;
    for (const EntrySpan& e : ParseArchive(Dir().ReadFile(rel)))
      names.insert(e.name.substr(e.name.rfind('\\') + 1));
    return names;
  }
  // Extracts the archive (or set, with /v) named by the DOS path of rel into
  // a fresh directory OUT; gives every file restored by its file name, with
  // its contents.
  std::map<std::string, std::string> Restored(const std::string& rel, bool volumes = false) {
    Dir().MakeDir("OUT");
    std::vector<std::string> args = {"x", "/y", DosPath(rel)};
    if (volumes) args.insert(args.begin() + 1, "/v1");
    KelvoIn("OUT", args);
    std::map<std::string, std::string> files;
    for (const std::string& f : Dir().ListTree()) {
      if (f.rfind("OUT/", 0) != 0 || f.back() == '/') continue;
      EXPECT_TRUE(files.emplace(f.substr(f.rfind('/') + 1), Dir().ReadFile(f)).second) << f;
    }
    return files;
  }
};

// ---- The archive is never in its own selection -------------------------------------

struct OwnArchiveCase {
  const char* name;
  const char* cwd;      // where kelvo runs, in the scratch directory
  const char* files;    // where the files and the archive are
  std::string archive;  // the archive word; "FULL" for its full DOS path
  std::string pattern;
  std::vector<std::string> left;  // what is left where the files were
};

void PrintTo(const OwnArchiveCase& c, std::ostream* os) { *os << c.name; }

class OwnArchive : public ArchiveSetTest, public ::testing::WithParamInterface<OwnArchiveCase> {};

// m twice, with one more file the second time: everything the runs moved is
// in the archive, and the archive is where it was, without an entry of
// itself. Named with a directory, the archive was selected like any file,
// archived into itself and deleted as a moved source.
TEST_P(OwnArchive, MovingTwiceLosesNothing) {
  const OwnArchiveCase& c = GetParam();
  const std::string files = std::string(c.files) + "/";
  Dir().MakeDir(c.cwd);
  std::string archive = c.archive == "FULL" ? DosPath(files + "BACKUP") : c.archive;
  Dir().WriteFile(files + "A.TXT", "a\n");
  RunResult r = KelvoIn(c.cwd, {"m", archive, c.pattern});
  EXPECT_THAT(r.out, HasSubstr("Added 1 file(s) \nDeleted 1 file(s) \n"));
  Dir().WriteFile(files + "B.TXT", "b\n");
  r = KelvoIn(c.cwd, {"m", archive, c.pattern});
  EXPECT_THAT(r.out, HasSubstr("Added 1 file(s) \nDeleted 1 file(s) \n"));
  EXPECT_EQ(Dir().List(c.files), c.left);
  EXPECT_EQ(FileNames(files + "BACKUP.KLV"), (std::multiset<std::string>{"A.TXT", "B.TXT"}));
  EXPECT_EQ(Restored(files + "BACKUP"),
            (std::map<std::string, std::string>{{"A.TXT", "a\n"}, {"B.TXT", "b\n"}}));
  EXPECT_TRUE(NoScratchFiles());
}

const OwnArchiveCase OwnArchiveCases[] = {
    {"FullPath", "W", "W", "FULL", "*.*", {"BACKUP.KLV"}},
    {"Subdirectory", "W", "W/SUB", "SUB\\BACKUP", "SUB\\*.*", {"BACKUP.KLV"}},
    {"Parent", "W/DOWN", "W", "..\\BACKUP", "..\\*.*", {"BACKUP.KLV", "DOWN"}},
    {"ParentNamedTwoWays", "W/DOWN", "W", "FULL", "..\\*.*", {"BACKUP.KLV", "DOWN"}},
};

INSTANTIATE_TEST_SUITE_P(Forms, OwnArchive, ::testing::ValuesIn(OwnArchiveCases),
                         [](const auto& info) { return std::string(info.param.name); });

// a run twice on unchanged files rewrites the archive as it was: it does
// not grow by its own size each time.
TEST_F(ArchiveSetTest, AddingTwiceDoesNotArchiveTheArchive) {
  Dir().WriteFile("A.TXT", "a\n");
  Dir().WriteFile("B.TXT", std::string(3000, 'b'));
  const std::string archive = DosPath("ARC");
  Kelvo({"a", archive, "*.*"});
  const std::string first = Dir().ReadFile("ARC.KLV");
  RunResult r = Kelvo({"a", archive, "*.*"});
  EXPECT_THAT(r.out, HasSubstr("Added 2 file(s) \n"));
  EXPECT_THAT(r.out, Not(HasSubstr("ARC.KLV ")));
  EXPECT_EQ(Names("ARC.KLV"), "A.TXT;B.TXT;");
  EXPECT_EQ(Dir().ReadFile("ARC.KLV").substr(8), first.substr(8));
}

// The volumes of the set are the archive's own files too: a set written
// again from the same files holds those files and nothing else.
TEST_F(ArchiveSetTest, TheVolumesOfTheSetAreNeverSelected) {
  for (int i = 0; i < 5; ++i)
    Dir().WriteFile(std::string(1, char('A' + i)) + ".BIN", Noise(20000, i + 1));
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    RunResult r = Kelvo({"a", "/v50000", "/y", "V", "*.*"});
    EXPECT_THAT(r.out, HasSubstr("Added 5 file(s) \n"));
    EXPECT_EQ(Names("V.KLV"), "A.BIN;B.BIN;");
    EXPECT_EQ(Names("V.01A"), "C.BIN;D.BIN;");
    EXPECT_EQ(Names("V.02A"), "E.BIN;");
    EXPECT_FALSE(Dir().Exists("V.03A"));
  }
}

// A file whose name a volume of the run takes after it was selected (here
// the third volume's, FOO.02A, with no FOO.01A before the run) is archived
// in an earlier volume; the move then leaves the volume under that name
// alone, so the set comes back whole.
TEST_F(ArchiveSetTest, MoveNeverDeletesAVolumeItWrote) {
  for (int i = 0; i < 5; ++i)
    Dir().WriteFile(std::string(1, char('A' + i)) + ".BIN", Noise(20000, i + 1));
  Dir().WriteFile("FOO.02A", "mine\n");
  RunResult r = Kelvo({"m", "/v50000", "/y", "FOO", "*.*"});
  EXPECT_THAT(r.out, HasSubstr("Added 6 file(s) \nDeleted 5 file(s) \n"));
  EXPECT_EQ(Dir().List(), (std::vector<std::string>{"FOO.01A", "FOO.02A", "FOO.KLV"}));
  std::map<std::string, std::string> files = Restored("FOO", true);
  EXPECT_EQ(files.size(), 6u);
  EXPECT_EQ(files["FOO.02A"], "mine\n");
  EXPECT_EQ(files["E.BIN"], Noise(20000, 5));
}

// ---- A new volume set leaves nothing of the old one ------------------------------

// Written again with fewer files, the set has fewer volumes: the further
// volumes of the longer set are deleted, each with a line, so the walk over
// the set brings back exactly the new set. A file under the next name that
// is no archive is no volume, and stays.
TEST_F(ArchiveSetTest, AShorterSetDeletesTheRestOfTheOldSet) {
  Dir().MakeDir("TREE/SUB");
  for (int i = 0; i < 5; ++i) {
    const std::string name = std::string(1, char('A' + i)) + ".BIN";
    Dir().WriteFile((i % 2 ? "TREE/SUB/" : "TREE/") + name, Noise(30000, i + 1));
  }
  // Volumes of 50000 bytes: one file each.
  RunResult r = Kelvo({"a", "/r", "/v50000", "/y", "V", "TREE\\*.*"});
  for (const char* volume : {"V.KLV", "V.01A", "V.02A", "V.03A", "V.04A"})
    EXPECT_TRUE(Dir().Exists(volume)) << volume;
  Dir().WriteFile("V.05A", "notes, not an archive\n");
  std::remove(Dir().PathOf("TREE/SUB/B.BIN").c_str());
  std::remove(Dir().PathOf("TREE/SUB/D.BIN").c_str());
  Dir().WriteFile("TREE/C.BIN", Noise(30000, 99));  // changed

  // The old set is read whole: the entries of the files added again give
  // way to them, the others (B and D, whose files are gone, as a keeps the
  // entries of a single archive) go into the first new volume. The new set
  // needs three volumes; the old ones after it go.
  r = Kelvo({"a", "/r", "/v50000", "/y", "V", "TREE\\*.*"});
  for (const char* volume : {"V.01A", "V.02A", "V.03A", "V.04A"})
    EXPECT_THAT(r.out, HasSubstr("Open archive - " + std::string(volume) + "\n")) << volume;
  EXPECT_THAT(r.out, HasSubstr("Old volume [V.03A] deleted.\nOld volume [V.04A] deleted.\n"));
  EXPECT_THAT(r.out, Not(HasSubstr("V.05A")));
  EXPECT_EQ(Dir().List(""),
            (std::vector<std::string>{"TREE", "V.01A", "V.02A", "V.05A", "V.KLV"}));
  EXPECT_EQ(Restored("V", true), (std::map<std::string, std::string>{{"A.BIN", Noise(30000, 1)},
                                                                     {"B.BIN", Noise(30000, 2)},
                                                                     {"C.BIN", Noise(30000, 99)},
                                                                     {"D.BIN", Noise(30000, 4)},
                                                                     {"E.BIN", Noise(30000, 5)}}));
  EXPECT_EQ(Dir().ReadFile("V.05A"), "notes, not an archive\n");
}

// A set written anew that the Quit answer ends at a volume question is in
// place with the volume written so far, and ends there as a complete set
// does: the further volumes of the longer set it replaced are deleted, each
// with its line, so the walk over the set brings back no entry of the old
// one twice (they had stayed, and the walk took them for the new set's).
TEST_F(ArchiveSetTest, ASetEndedByQuitDeletesTheRestOfTheOldSet) {
  KELVO_REQUIRE_TERMINAL();
  for (int i = 0; i < 5; ++i)
    Dir().WriteFile(std::string(1, char('A' + i)) + ".BIN", Noise(30000, i + 1));
  // On the run's own thread and with files coded ahead alike.
  for (const char* threads : {"KELVO_THREADS=1", "KELVO_THREADS=4"}) {
    SCOPED_TRACE(threads);
    Kelvo({"a", "/v50000", "/y", "V", "*.BIN"});  // one file a volume
    ASSERT_TRUE(Dir().Exists("V.04A"));
    // The entries of C, D and E are kept in the first volume; A joins them,
    // B does not fit.
    RunResult r = Checked(RunScript(e2e::RequireProgram("kelvo"),
                                    {.args = {"a", "/v50000", "V", "A.BIN", "B.BIN"},
                                     .terminal = true,
                                     .env = {threads}},
                                    {e2e::Expect("Volume is full.New volume?"), e2e::Key("q")}),
                          1);
    EXPECT_THAT(r.out, HasSubstr("Old volume [V.01A] deleted.\nOld volume [V.02A] deleted.\n"
                                 "Old volume [V.03A] deleted.\nOld volume [V.04A] deleted.\n"));
    EXPECT_EQ(Dir().List(""), (std::vector<std::string>{"A.BIN", "B.BIN", "C.BIN", "D.BIN",
                                                        "E.BIN", "V.KLV"}));
    // Each file once, with the contents of this run's source (A) or of the
    // entry kept (the others).
    std::vector<std::string> restored;
    for (const auto& [name, bytes] : Restored("V", true)) {
      restored.push_back(name);
      EXPECT_TRUE(bytes == Noise(30000, name[0] - 'A' + 1)) << name;
    }
    EXPECT_EQ(restored, (std::vector<std::string>{"A.BIN", "C.BIN", "D.BIN", "E.BIN"}));
    std::filesystem::remove_all(Dir().PathOf("OUT"));
    std::remove(Dir().PathOf("V.KLV").c_str());
  }
}

// Freshening a volume set writes every entry of it into one new archive (the
// freshen step begins no volume): once that is in place the old further
// volumes go, each with its line, and the walk over the set brings back each
// file once, the newer one as freshened (the old volumes had stayed).
TEST_F(ArchiveSetTest, AFreshenedSetLeavesNoOldVolumeBehind) {
  for (int i = 0; i < 3; ++i)
    Dir().WriteFile(std::string(1, char('A' + i)) + ".BIN", Noise(30000, i + 1));
  for (const char* threads : {"KELVO_THREADS=1", "KELVO_THREADS=4"}) {
    SCOPED_TRACE(threads);
    const std::vector<std::string> env = {threads};
    for (const char* name : {"A.BIN", "B.BIN", "C.BIN"})
      Dir().SetMtime(name, 2020, 1, 1, 12, 0, 0);
    Dir().WriteFile("B.BIN", Noise(30000, 2));
    Dir().SetMtime("B.BIN", 2020, 1, 1, 12, 0, 0);
    Checked(Run(e2e::RequireProgram("kelvo"),
                {.args = {"a", "/v50000", "/y", "V", "*.BIN"}, .env = env}));
    ASSERT_TRUE(Dir().Exists("V.02A"));
    Dir().WriteFile("B.BIN", Noise(30000, 22));
    Dir().SetMtime("B.BIN", 2021, 1, 1, 12, 0, 0);
    RunResult r = Checked(Run(e2e::RequireProgram("kelvo"),
                              {.args = {"f", "/v50000", "/y", "V"}, .env = env}));
    EXPECT_THAT(r.out, HasSubstr("Updated 1 file(s) \nOld volume [V.01A] deleted.\n"
                                 "Old volume [V.02A] deleted.\n"));
    EXPECT_EQ(Names("V.KLV"), "A.BIN;B.BIN;C.BIN;");
    EXPECT_FALSE(Dir().Exists("V.01A"));
    std::vector<std::string> restored;
    for (const auto& [name, bytes] : Restored("V", true)) {
      restored.push_back(name);
      EXPECT_TRUE(bytes == Noise(30000, name == "B.BIN" ? 22 : name[0] - 'A' + 1)) << name;
    }
    EXPECT_EQ(restored, (std::vector<std::string>{"A.BIN", "B.BIN", "C.BIN"}));
    std::filesystem::remove_all(Dir().PathOf("OUT"));
    std::remove(Dir().PathOf("V.KLV").c_str());
  }
}

// Moving more files into a volume set writes the set anew over the old one:
// every entry of every old volume is kept, however many volumes the new set
// needs, so nothing moved in earlier is lost with the volume that held it.
TEST_F(ArchiveSetTest, MovingIntoASetAgainKeepsEveryEarlierEntry) {
  for (int i = 0; i < 3; ++i)
    Dir().WriteFile(std::string(1, char('A' + i)) + ".BIN", Noise(30000, i + 1));
  Kelvo({"m", "/v50000", "/y", "V", "*.BIN"});
  ASSERT_TRUE(Dir().Exists("V.02A"));
  Dir().WriteFile("X.DAT", Noise(100, 7));
  Kelvo({"m", "/v50000", "/y", "V", "*.DAT"});
  EXPECT_EQ(Restored("V", true), (std::map<std::string, std::string>{{"A.BIN", Noise(30000, 1)},
                                                                     {"B.BIN", Noise(30000, 2)},
                                                                     {"C.BIN", Noise(30000, 3)},
                                                                     {"X.DAT", Noise(100, 7)}}));
  // The same with u, whose freshen step reads the old volumes too.
  Dir().WriteFile("Y.DAT", Noise(200, 8));
  Kelvo({"u", "/v50000", "/y", "V", "*.DAT"});
  EXPECT_EQ(Restored("V", true).size(), 5u);
}

// The Russian edition's line for a deleted old volume.
TEST_F(ArchiveSetTest, TheOldVolumeLineInRussian) {
  const std::string program = e2e::ProgramPath("kelvo-ru");
  if (program.empty()) GTEST_SKIP() << "kelvo-ru is not built";
  for (int i = 0; i < 3; ++i)
    Dir().WriteFile(std::string(1, char('A' + i)) + ".BIN", Noise(30000, i + 1));
  Checked(Run(program, {.args = {"a", "/v50000", "/y", "V", "*.BIN"}}));
  ASSERT_TRUE(Dir().Exists("V.02A"));
  RunResult r = Checked(Run(program, {.args = {"a", "/v50000", "/y", "V", "A.BIN"}}));
  EXPECT_THAT(r.out, HasSubstr("Старый том [V.01A] удален.\nСтарый том [V.02A] удален.\n"));
}

}  // namespace
}  // namespace kelvo::commands_test
