// Directories reached without following a symbolic link: the test for a
// link among a name's directories, and making a directory.
#include <sys/stat.h>

#include <filesystem>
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
  struct Case {
    const char* name;
    bool linked;
  } cases[] = {
      {"LINK\\A.TXT", true},
      {"link\\A.TXT", true},  // found in any case
      {"REAL\\INNER\\A.TXT", true},
      {"REAL\\INNER\\NEW\\A.TXT", true},
      {"LINK", false},          // the name itself is no directory part
      {"FILELINK.TXT", false},  // nor is a link at its place
      {"REAL\\DEEP\\A.TXT", false},
      {"MISSING\\LINK\\A.TXT", false},  // nothing after a missing part counts
      {"FILE.TXT\\A.TXT", false},       // not a directory, but no link either
      {"A.TXT", false},
  };
  for (const Case& c : cases) EXPECT_EQ(LinkOnPath(c.name), c.linked) << c.name;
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

}  // namespace
}  // namespace kelvo::dos
