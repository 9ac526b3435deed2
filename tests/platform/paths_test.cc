// The current directory and full path expansion in the DOS form.
#include <unistd.h>

#include "platform/cp866.h"
#include "platform/dos.h"
#include "scratch.h"

namespace kelvo::dos {
namespace {

using Paths = test::ScratchDir;

// Puts a UTF-8 host path into the form the tests expect after "C:", so "/tmp/x" gives "\TMP\X".
// Upper-casing comes last because it works on CP866 bytes.
std::string Upper(std::string s) {
  for (char& c : s) {
    if (c == '/') c = '\\';
  }
  return Cp866UpperString(Utf8ToCp866(s));
}

TEST_F(Paths, CurrentDirIsDriveAndUpperCasedPath) {
  mkdir("Mixed Привет", 0755);
  ASSERT_EQ(chdir("Mixed Привет"), 0);
  EXPECT_EQ(CurrentDir(), "C:" + Upper(Dir()) + "\\MIXED \x8F\x90\x88\x82\x85\x92");
  // The root is the one directory whose name ends in a backslash.
  ASSERT_EQ(chdir("/"), 0);
  EXPECT_EQ(CurrentDir(), "C:\\");
}

TEST_F(Paths, FullPathResolvesDotsAndKeepsATrailingBackslash) {
  std::string here = "C:" + Upper(Dir());
  size_t cut = here.find_last_of('\\');
  // With "C:\X" the last backslash is at 2 and must stay, giving "C:\"; "C:\TMP\X" is cut at 6 to
  // "C:\TMP".
  std::string parent = cut == 2 ? "C:\\" : here.substr(0, cut);
  struct Case {
    std::string path, full;
  } cases[] = {
      {"", here},
      {"C:", here},
      {"a.txt", here + "\\A.TXT"},
      {"c:sub\\*.txt", here + "\\SUB\\*.TXT"},
      {"a\\..\\b\\.\\c.txt", here + "\\B\\C.TXT"},
      {"sub/", here + "\\SUB\\"},
      {"..", parent},
      {"..\\*.C", parent + "\\*.C"},
      {"\\x\\y\\", "C:\\X\\Y\\"},
      {"C:\\..\\..", "C:\\"},
      {"\\", "C:\\"},
      {"d:\\foo\\bar", "D:\\FOO\\BAR"},
      {"\xA0\xEF.txt", here + "\\\x80\x9F.TXT"},
  };
  // The test creates none of the named files, so expansion must work without them.
  for (const Case& c : cases) EXPECT_EQ(FullPath(c.path), c.full) << c.path;
}

}  // namespace
}  // namespace kelvo::dos
