// Directories reached without following a symbolic link: the test for a
// link among a name's directories, making a directory, and the new file made
// beside a target; and closing and deleting a file only while its name is
// still its own.
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>

#include "platform/dos.h"
#include "scratch.h"

namespace kelvo::dos {
namespace {

namespace fs = std::filesystem;

// REAL/DEEP is a directory; LINK -> OUT and REAL/INNER -> ../OUT are links
// to the directory OUT, which must never get anything.
class NoLinks : public test::ScratchDir {
 protected:
  void SetUp() override {
    test::ScratchDir::SetUp();
    fs::create_directories("REAL/DEEP");
    fs::create_directory("OUT");
    fs::create_directory_symlink("OUT", "LINK");
    fs::create_directory_symlink("../OUT", "REAL/INNER");
    test::WriteFile("FILE.TXT", "a file");
    fs::create_symlink("FILE.TXT", "FILELINK.TXT");
  }
  static bool OutsideEmpty() { return fs::is_empty("OUT"); }
};

TEST_F(NoLinks, ALinkAmongTheDirectoriesOfAName) {
  using D = NameDirectories;
  struct Case {
    const char* name;
    D how;  // LookAtDirectories; LinkOnPath is Linked
  } cases[] = {
      {"LINK\\A.TXT", D::Linked},
      {"link\\A.TXT", D::Linked},  // found in any case
      {"REAL\\INNER\\A.TXT", D::Linked},
      {"REAL\\INNER\\NEW\\A.TXT", D::Linked},
      {"LINK", D::Reached},          // the name itself is no directory part
      {"FILELINK.TXT", D::Reached},  // nor is a link at its place
      {"REAL\\DEEP\\A.TXT", D::Reached},
      {"real\\deep\\A.TXT", D::Reached},
      {"REAL\\.\\DEEP\\A.TXT", D::Reached},
      {"REAL\\NEW\\A.TXT", D::Missing},
      {"MISSING\\LINK\\A.TXT", D::Missing},  // nothing after a missing part counts
      {"FILE.TXT\\A.TXT", D::Other},           // not a directory, but no link either
      {"FILELINK.TXT\\A.TXT", D::Linked},      // a link, whatever it leads to
      {"filelink.txt\\A.TXT", D::Linked},
      {"A.TXT", D::Reached},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LinkOnPath(c.name), c.how == D::Linked) << c.name;
    EXPECT_EQ(LookAtDirectories(c.name), c.how) << c.name;
  }
  const std::string absolute = "C:" + fs::current_path().string() + "/LINK/A.TXT";
  EXPECT_TRUE(LinkOnPath(absolute));
}

TEST_F(NoLinks, DirectoriesAreNeverMadeThroughALink) {
  for (const char* name : {"LINK\\NEW", "REAL\\INNER\\NEW", "LINK\\NEW\\DEEPER"})
    EXPECT_FALSE(MakeDir(name)) << name;
  EXPECT_TRUE(OutsideEmpty());
  EXPECT_TRUE(MakeDir("REAL\\DEEP\\NEW"));
  EXPECT_TRUE(fs::is_directory("REAL/DEEP/NEW"));
  EXPECT_TRUE(MakeDir("real\\Second\\"));
  EXPECT_TRUE(fs::is_directory("REAL/Second"));
  EXPECT_FALSE(MakeDir("REAL\\DEEP")) << "exists";
  EXPECT_FALSE(MakeDir("FILE.TXT\\SUB")) << "under a file";
}

TEST_F(NoLinks, AFileMadeBesideItsTarget) {
  std::set<std::string> names;
  for (int i = 0; i < 3; ++i) {
    std::string name;
    Handle h = CreateBeside("real\\DEEP\\TARGET.TXT", "VERDAN", ".\xFB" "CF", name);
    ASSERT_NE(h, NoHandle);
    EXPECT_EQ(Write(h, "x", 1), 1);
    Close(h);
    EXPECT_EQ(name.rfind("real\\DEEP\\VERDAN-", 0), 0u) << name;
    EXPECT_EQ(name.size(), std::string("real\\DEEP\\VERDAN-12345678.\xFB" "CF").size()) << name;
    names.insert(name);
  }
  EXPECT_EQ(names.size(), 3u) << "each one a name of its own";
  EXPECT_EQ(std::distance(fs::directory_iterator("REAL/DEEP"), fs::directory_iterator()), 3);
  std::string name;
  for (const char* target : {"LINK\\TARGET.TXT", "REAL\\INNER\\TARGET.TXT", "MISSING\\T.TXT"})
    EXPECT_EQ(CreateBeside(target, "VERDAN", ".\xFB" "CF", name), NoHandle) << target;
  EXPECT_TRUE(OutsideEmpty());
}

// Below a directory given by its own name, that name is reached as any name
// is (a link in it is followed: it is the caller's choice), and only the
// parts below it are reached without following one.
TEST_F(NoLinks, BelowADirectoryOnlyThePartsBelowItAvoidLinks) {
  fs::create_directories("OUT/KEEP");
  struct Case {
    const char* base;
    const char* name;
    bool linked;
  } cases[] = {
      {"LINK", "KEEP\\A.TXT", false},  // the base may be a link
      {"REAL", "INNER\\A.TXT", true},
      {"real", "DEEP\\A.TXT", false},
      {"REAL\\DEEP", "A.TXT", false},
      {".", "LINK\\A.TXT", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LinkOnPathBelow(c.base, c.name), c.linked) << c.base << " " << c.name;

  EXPECT_TRUE(MakeDirBelow("LINK", "KEEP\\NEW"));
  EXPECT_TRUE(fs::is_directory("OUT/KEEP/NEW"));
  EXPECT_FALSE(MakeDirBelow("REAL", "INNER\\NEW"));
  EXPECT_FALSE(MakeDirBelow("REAL", "\\ABS")) << "a name below a base is relative";
  EXPECT_FALSE(fs::exists("OUT/NEW"));

  std::string name;
  Handle h = CreateBesideBelow("REAL", "DEEP\\T.TXT", "VERDAN", ".TMP", name);
  ASSERT_NE(h, NoHandle);
  Close(h);
  EXPECT_EQ(name.rfind("REAL\\DEEP\\VERDAN-", 0), 0u) << name;
  EXPECT_TRUE(fs::exists(fs::path("REAL/DEEP") / name.substr(name.rfind('\\') + 1)));
  EXPECT_EQ(CreateBesideBelow("REAL", "INNER\\T.TXT", "VERDAN", ".TMP", name), NoHandle);
  EXPECT_EQ(CreateBesideBelow("", "A.TXT", "VERDAN", ".TMP", name), NoHandle);
  fs::remove_all("OUT/KEEP");
  EXPECT_TRUE(OutsideEmpty());
}

TEST_F(NoLinks, CloseAndDeleteRemovesOnlyTheFileItHadOpen) {
  std::string name;
  Handle h = CreateBeside("A.TXT", "VERDAN", ".TMP", name);
  ASSERT_NE(h, NoHandle);
  EXPECT_TRUE(CloseAndDelete(h, name));
  EXPECT_FALSE(fs::exists(name));

  h = CreateBeside("A.TXT", "VERDAN", ".TMP", name);
  ASSERT_NE(h, NoHandle);
  // Someone else's file has taken the name meanwhile.
  fs::remove(name);
  test::WriteFile(name, "someone else's");
  EXPECT_FALSE(CloseAndDelete(h, name));
  EXPECT_EQ(test::ReadFile(name), "someone else's");
}

}  // namespace
}  // namespace kelvo::dos
