// The disk tests by name: files, directories, sizes, making a path.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/dos.h"
#include "select/disk_tests.h"
#include "temp_dir.h"

namespace kelvo {
namespace {

using testing::MakeFile;
using testing::TempCwd;

TEST(DiskTests, FilesDirectoriesAndSizes) {
  TempCwd cwd;
  MakeFile("A.TXT", 1234);
  MakeFile("SUB/B.TXT", 0);
  uint32_t time = 0;
  EXPECT_TRUE(FileExists("A.TXT", time));
  EXPECT_NE(time, 0u);
  EXPECT_TRUE(FileExists("SUB\\B.TXT", time));
  EXPECT_TRUE(FileExists("*.TXT", time));  // a wildcard name: the first entry found
  EXPECT_FALSE(FileExists("SUB", time));  // a directory is not a file
  EXPECT_FALSE(FileExists("NONE.TXT", time));

  EXPECT_TRUE(DirExists(""));
  EXPECT_TRUE(DirExists("SUB"));
  EXPECT_FALSE(DirExists("A.TXT"));
  EXPECT_FALSE(DirExists("NODIR"));

  EXPECT_EQ(FileSizeOf("A.TXT"), 1234);
  EXPECT_EQ(FileSizeOf("SUB\\B.TXT"), 0);
  EXPECT_EQ(FileSizeOf("NONE.TXT"), 0);
}

TEST(DiskTests, MakePathCreatesEveryLevel) {
  TempCwd cwd;
  MakePath("ONE\\TWO\\THREE");
  EXPECT_TRUE(std::filesystem::is_directory("ONE/TWO/THREE"));
  MakePath("ONE\\TWO\\THREE");  // existing: nothing happens, nothing reported
  MakePath("ONE\\OTHER");
  EXPECT_TRUE(std::filesystem::is_directory("ONE/OTHER"));
  MakeFile("FILE", 1);
  MakePath("FILE\\X");  // a file in the way: the failure is not reported
  EXPECT_TRUE(std::filesystem::is_regular_file("FILE"));
  MakePath(ShortString(dos::FullPath("ABS\\DIR")));  // C:\...\ABS\DIR
  EXPECT_TRUE(std::filesystem::is_directory("ABS/DIR"));
}

}  // namespace
}  // namespace kelvo
