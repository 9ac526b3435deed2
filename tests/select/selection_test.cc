// Selecting files on disk into the FileList: flat and recursive searches,
// directory names, hidden files, the archive itself, and nothing found.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/run_error.h"
#include "select/file_list.h"
#include "select/names.h"
#include "select/selection.h"
#include "temp_dir.h"

namespace kelvo {
namespace {

using testing::MakeFile;
using testing::TempCwd;

// What the selection tells its observer, one line per event.
class RecordingObserver : public SelectionObserver {
 public:
  void TreeSearchStarted() override { events.push_back("started"); }
  void SearchingIn(std::string_view directoryAndMask) override {
    events.push_back("in " + std::string(directoryAndMask));
  }
  void LeftOut(LeftOutKind kind, std::string_view name, std::string_view kept) override {
    events.push_back("left out " + std::to_string(int(kind)) + " " + std::string(name) +
                     (kept.empty() ? "" : " for " + std::string(kept)));
  }
  void TreeSearchEnded(int32_t selected) override {
    events.push_back("ended " + std::to_string(selected));
  }
  std::vector<std::string> events;
};

// What the add command a with the archive ARC and patterns hands the
// selection, and what the selection found.
struct SelectionRun {
  ArgList args;
  bool recursive = false;
  ShortString archiveName, tempArchiveName;
  FileList list;
  SelectionCounts found;
  RecordingObserver told;
};
SelectionRun TheRun;

void SetUpRun(std::initializer_list<const char*> patterns, bool recursive = false,
              const char* archive = "ARC.KLV") {
  TheRun.args = ArgList();
  TheRun.args.Add("A");
  TheRun.args.Add(archive);
  for (const char* p : patterns) TheRun.args.Add(p);
  TheRun.archiveName = archive;
  TheRun.tempArchiveName = ForceExt(TheRun.archiveName, "\xFB" "CA");
  TheRun.recursive = recursive;
  TheRun.found = SelectionCounts();
  TheRun.told.events.clear();
}

// The selection, leaving out the archive's own files given, by default the
// archive and its new copy.
SelectionCounts Select(std::vector<ShortString> archiveFiles = {}) {
  if (archiveFiles.empty()) archiveFiles = {TheRun.archiveName, TheRun.tempArchiveName};
  TheRun.found = SelectFiles(TheRun.args, TheRun.recursive, archiveFiles, TheRun.list, TheRun.told);
  return TheRun.found;
}

std::vector<std::string> Selected() {
  std::vector<std::string> names;
  for (int i = 0; i < TheRun.list.Count(); ++i) names.emplace_back(TheRun.list.At(i)->Name());
  return names;
}

using Names = std::vector<std::string>;

TEST(Selection, FlatSearchSkipsHiddenFilesAndTheArchive) {
  TempCwd cwd;
  for (const char* f : {"B.TXT", "A.TXT", "C.DOC", ".HID.TXT", "ARC.KLV", "SUB/X.TXT"}) MakeFile(f);
  // The new archive as the add family names it (code page 866 0xFB, C, A).
  dos::Close(dos::Create("ARC.\xFB" "CA"));
  MakeFile("RO.TXT");
  std::filesystem::permissions("RO.TXT", std::filesystem::perms::owner_read);
  ASSERT_EQ(mkfifo("PIPE.TXT", 0600), 0);  // not a plain file: the host's system entry
  SetUpRun({"*.*"});
  Select();
  EXPECT_EQ(Selected(), (Names{"A.TXT", "B.TXT", "C.DOC", "RO.TXT"}));
  EXPECT_EQ(TheRun.found.selected, 4);
}

TEST(Selection, TwoPatternsNamingOneFileListItOnceAndCountItTwice) {
  TempCwd cwd;
  for (const char* f : {"A.C", "B.C", "D.H"}) MakeFile(f);
  SetUpRun({"*.C", "A.C"});
  Select();
  EXPECT_EQ(Selected(), (Names{"A.C", "B.C"}));
  EXPECT_EQ(TheRun.found.selected, 3);
}

TEST(Selection, ABareDirectoryNameStandsForItsFiles) {
  TempCwd cwd;
  for (const char* f : {"SUB/X.TXT", "SUB/Y.DOC", "SUB/DEEP/Z.TXT", "TOP.TXT"}) MakeFile(f);
  const std::string full = dos::FullPath("SUB\\");  // C:\...\SUB\ .

  SetUpRun({"SUB"});
  Select();
  EXPECT_EQ(Selected(), (Names{"SUB\\X.TXT", "SUB\\Y.DOC"}));

  // With a backslash the pattern is expanded to its full path first.
  for (const char* pattern : {"SUB\\", "SUB\\*.*"}) {
    SetUpRun({pattern});
    Select();
    EXPECT_EQ(Selected(), (Names{full + "X.TXT", full + "Y.DOC"})) << pattern;
  }
  EXPECT_EQ(full.substr(0, 3), "C:\\");
  // The key drops the drive and the root's backslash.
  EXPECT_EQ(StripDrive(Selected()[0]), full.substr(3) + "X.TXT");
}

TEST(Selection, ADriveSelectsItsCurrentDirectory) {
  TempCwd cwd;  // on the host, C: is the only drive
  for (const char* f : {"A.TXT", "B.DOC", "SUB/C.TXT"}) MakeFile(f);
  SetUpRun({"C:"});
  Select();
  EXPECT_EQ(Selected(), (Names{"C:A.TXT", "C:B.DOC"}));
  EXPECT_EQ(StripDrive(Selected()[0]), "A.TXT");
  SetUpRun({"C:*.TXT"});
  Select();
  EXPECT_EQ(Selected(), (Names{"C:A.TXT"}));
  SetUpRun({"C:"}, true);
  Select();
  EXPECT_EQ(Selected(), (Names{"C:A.TXT", "C:B.DOC", "C:SUB\\C.TXT"}));
}

TEST(Selection, ParentPatternIsExpandedToTheFullPath) {
  TempCwd cwd;
  MakeFile("R.C");
  MakeFile("SUB/S.C");
  std::filesystem::current_path("SUB");
  SetUpRun({"..\\*.C"});
  Select();
  std::filesystem::current_path(cwd.path());
  ASSERT_EQ(TheRun.list.Count(), 1);
  std::string name = Selected()[0];
  EXPECT_EQ(name.substr(0, 3), "C:\\");
  EXPECT_EQ(name.substr(name.size() - 4), "\\R.C");
  EXPECT_EQ(name.find(".."), std::string::npos);
}

TEST(Selection, LongExpandedPathsAreNotCut) {
  // The full path of SUB\*.TXT is longer than 79 characters. Cut there, its
  // directory part would end in "\SU" and name the files SU*.TXT of the
  // current directory instead of the files of SUB.
  TempCwd cwd;
  std::string base = dos::FullPath("X");
  base.pop_back();  // C:\...\ of the temporary directory
  std::string pad(76 - base.size(), 'P');
  MakeFile(pad + "/SUB/X.TXT");
  MakeFile(pad + "/SU1.TXT");
  std::filesystem::current_path(pad);
  const std::string dir = dos::FullPath("SUB\\");
  ASSERT_EQ(dir.size(), 81u) << dir;
  SetUpRun({"SUB\\*.TXT"});
  Select();
  Names selected = Selected();
  std::filesystem::current_path(cwd.path());
  EXPECT_EQ(selected, (Names{dir + "X.TXT"}));
}

TEST(Selection, LongFileNamesAreFoundByTheirWholeName) {
  // A host name of more than 64 characters: cut there, the pattern would
  // lose its extension and find nothing.
  TempCwd cwd;
  const std::string name = std::string(66, 'L') + ".TXT";
  MakeFile(name);
  MakeFile(std::string(66, 'L'));  // the same name without the extension
  SetUpRun({name.c_str()});
  Select();
  EXPECT_EQ(Selected(), (Names{name}));
  SetUpRun({("SUB\\..\\" + name).c_str()});
  Select();
  ASSERT_EQ(TheRun.list.Count(), 1);
  EXPECT_EQ(Selected()[0], dos::FullPath(name));
}

TEST(Selection, DeepSearchNeverCutsItsPattern) {
  // With /r a long mask meets a deep directory: directory and mask together
  // pass 255 characters. Cut to fit, the pattern would end inside the mask,
  // without its extension, and name other files.
  TempCwd cwd;
  const std::string mask = std::string(66, 'L') + ".TXT";
  std::string deep;
  while (deep.size() < 200) deep += std::string(39, 'D') + "/";
  MakeFile(mask);
  MakeFile(deep + std::string(255 - deep.size(), 'L'));  // what the cut pattern names
  SetUpRun({mask.c_str()}, true);
  Select();
  EXPECT_EQ(Selected(), (Names{mask}));
}

TEST(Selection, TheArchiveGivenWithADirectoryIsSelected) {
  TempCwd cwd;
  MakeFile("SUB/ARC.KLV");
  MakeFile("SUB/B.KLV");
  SetUpRun({"*.KLV"}, false, "SUB\\ARC.KLV");
  std::filesystem::current_path("SUB");
  Select();  // ARC.KLV found bare is not the name SUB\ARC.KLV
  std::filesystem::current_path(cwd.path());
  EXPECT_EQ(Selected(), (Names{"ARC.KLV", "B.KLV"}));

  SetUpRun({"*.KLV"}, false, "ARC.KLV");
  std::filesystem::current_path("SUB");
  Select();
  std::filesystem::current_path(cwd.path());
  EXPECT_EQ(Selected(), (Names{"B.KLV"}));
}

// Nothing found is the caller's to report (the add family's "File(s) not
// found."): the selection says so by its count, and tells no count. The
// selection itself never writes anything: its observer shows it.
TEST(Selection, NothingFoundIsACountOfNone) {
  TempCwd cwd;
  MakeFile("A.TXT");
  MakeFile(".HIDDEN");
  for (bool recursive : {false, true}) {
    for (const char* pattern : {"*.DOC", "NODIR\\*.*", "NODIR", ".HIDDEN", "ARC.KLV"}) {
      SetUpRun({pattern}, recursive);
      dos::FlushOut();
      ::testing::internal::CaptureStdout();
      ::testing::internal::CaptureStderr();
      EXPECT_EQ(Select().selected, 0) << pattern;
      dos::FlushOut();
      EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << pattern;
      EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << pattern;
      for (const std::string& event : TheRun.told.events)
        EXPECT_EQ(event.rfind("ended", 0), std::string::npos) << pattern;
    }
  }
  // A pattern that finds nothing is no error when another finds a file.
  SetUpRun({"*.DOC", "NODIR\\*.*", "A.TXT"});
  EXPECT_EQ(Select().selected, 1);
  EXPECT_EQ(Selected(), (Names{"A.TXT"}));
}

TEST(Selection, RecursiveSearchCollectsFilesBeforeSubdirectoriesDepthFirst) {
  TempCwd cwd;
  for (const char* f : {"R1.TXT", "R2.TXT", "ONE/A.TXT", "ONE/DEEP/B.TXT", "ONE/DEEP/C.DOC",
                        "TWO/C.TXT", ".HIDDIR/D.TXT", "TWO/.E.TXT"})
    MakeFile(f);
  std::filesystem::create_directory_symlink(cwd.path() / "ONE", "LINK");
  SetUpRun({"*.TXT"}, true);
  Select();
  EXPECT_EQ(Selected(), (Names{"ONE\\A.TXT", "ONE\\DEEP\\B.TXT", "R1.TXT", "R2.TXT",
                               "TWO\\C.TXT"}));
  // Items are made in the order of the search: the pool offsets show it.
  auto offset = [](const char* name) {
    int index = -1;
    EXPECT_TRUE(TheRun.list.SearchName(name, index)) << name;
    return reinterpret_cast<uintptr_t>(TheRun.list.At(index));
  };
  EXPECT_LT(std::max(offset("R1.TXT"), offset("R2.TXT")), offset("ONE\\A.TXT"));
  EXPECT_LT(std::max(offset("R1.TXT"), offset("R2.TXT")), offset("TWO\\C.TXT"));
  EXPECT_LT(offset("ONE\\A.TXT"), offset("ONE\\DEEP\\B.TXT"));
  // Depth first: TWO's file is not between ONE's two.
  bool twoFirst = offset("TWO\\C.TXT") < offset("ONE\\A.TXT");
  bool twoLast = offset("TWO\\C.TXT") > offset("ONE\\DEEP\\B.TXT");
  EXPECT_TRUE(twoFirst || twoLast);
}

// A recursive selection tells each directory it searches, as directory and
// mask, its own files before those of its subdirectories, and its count at
// the end; a flat one tells nothing.
TEST(Selection, RecursiveSearchTellsItsDirectoriesAndItsCount) {
  TempCwd cwd;
  MakeFile("ONE/A.TXT");
  const std::string deep = std::string(40, 'L');
  MakeFile("ONE/" + deep + "/B.TXT");
  SetUpRun({"*.TXT"}, true);
  Select();
  EXPECT_EQ(TheRun.told.events,
            (Names{"started", "in *.TXT", "in ONE\\*.TXT", "in ONE\\" + deep + "\\*.TXT",
                   "ended 2"}));

  SetUpRun({"*.TXT", "ONE"});
  Select();
  EXPECT_EQ(TheRun.told.events, Names{});
}

TEST(Selection, FilesOf2GiBAreLeftOutAndTold) {
  TempCwd cwd;
  MakeFile("SMALL.BIN");
  {
    MakeFile("HUGE.BIN", 0);
    std::filesystem::resize_file("HUGE.BIN", uintmax_t{1} << 31);  // sparse
  }
  SetUpRun({"*.BIN"});
  const int32_t leftOut = Select().leftOut;
  EXPECT_EQ(Selected(), (Names{"SMALL.BIN"}));
  EXPECT_EQ(TheRun.found.selected, 1);
  EXPECT_EQ(TheRun.told.events, (Names{"left out 0 HUGE.BIN"}));
  EXPECT_EQ(leftOut, 1);  // the caller's run then ends with status 2
}

// The archive's own files are one file each on the host, whatever names the
// archive word and the pattern give them: none of them is ever selected.
TEST(Selection, TheArchivesOwnFilesAreLeftOutHoweverTheyAreNamed) {
  TempCwd cwd;
  for (const char* f : {"WORK/ARC.KLV", "WORK/ARC.01A", "WORK/A.TXT"}) MakeFile(f);
  std::filesystem::create_directory("OTHER");
  const std::string full = dos::FullPath("WORK\\ARC.KLV");
  struct Case {
    std::string archive;
    const char* pattern;
    const char* cwd;
  } cases[] = {
      {"WORK\\ARC.KLV", "WORK\\*.*", "."},
      {full, "*.*", "WORK"},
      {"ARC.KLV", "..\\WORK\\*.*", "WORK"},
      {"..\\WORK\\ARC.KLV", "..\\WORK\\*.*", "OTHER"},
      {full, "..\\WORK\\A*.*", "OTHER"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.archive + " " + c.pattern);
    SetUpRun({c.pattern}, false, c.archive.c_str());
    std::filesystem::current_path(cwd.path() / c.cwd);
    // The further volume is one of the archive's files when the caller says
    // so; its name is written from the working directory here.
    const ShortString volume = std::string(c.cwd) == "OTHER" ? "..\\WORK\\ARC.01A"
                               : std::string(c.cwd) == "WORK" ? "ARC.01A"
                                                              : "WORK\\ARC.01A";
    EXPECT_EQ(Select({TheRun.archiveName, TheRun.tempArchiveName, volume}).leftOut, 0);
    std::filesystem::current_path(cwd.path());
    ASSERT_EQ(TheRun.list.Count(), 1);
    EXPECT_TRUE(std::string(TheRun.list.At(0)->Name()).ends_with("A.TXT"))
        << TheRun.list.At(0)->Name();
  }
}

TEST(Selection, MatchesAnyTriesEveryPattern) {
  SetUpRun({"*.TXT", "SUB\\A.*"});
  EXPECT_TRUE(MatchesAny(TheRun.args, "X.TXT"));
  EXPECT_TRUE(MatchesAny(TheRun.args, "OTHER\\A.DOC"));  // only the file-name parts are compared
  EXPECT_FALSE(MatchesAny(TheRun.args, "B.DOC"));
}

}  // namespace
}  // namespace kelvo
