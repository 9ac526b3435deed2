// Program names to host files: case-insensitive lookup with the exact
// spelling preferred, the root and the one drive C:, and the devices.
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos.h"
#include "scratch.h"

namespace kelvo::dos {
namespace {

using Names = test::ScratchDir;

std::string Contents(std::string_view name) {
  Handle h = OpenRead(name);
  if (h == NoHandle) return "<none>";
  char buffer[64];
  long n = Read(h, buffer, sizeof buffer);
  Close(h);
  return n < 0 ? "<error>" : std::string(buffer, static_cast<size_t>(n));
}

// A name in the DOS form: "\" between the host path's directories.
std::string Dos(const std::string& hostPath) {
  std::string name = hostPath;
  for (char& c : name)
    if (c == '/') c = '\\';
  return name;
}

TEST_F(Names, ExistingNamesAreFoundIgnoringCase) {
  mkdir("Sub", 0755);
  mkdir("Sub/Deep", 0755);
  test::WriteFile("Readme.txt", "readme");
  test::WriteFile("Sub/Deep/Inner.Txt", "inner");
  test::WriteFile("Привет.txt", "cyrillic");
  struct Case {
    const char* name;
    const char* contents;
  } cases[] = {
      {"README.TXT", "readme"},
      {"readme.txt", "readme"},
      {"Readme.txt", "readme"},
      {"SUB\\DEEP\\INNER.TXT", "inner"},
      {"sub/deep/inner.txt", "inner"},
      {"Sub\\Deep/INNER.txt", "inner"},
      {".\\SUB\\..\\README.TXT", "readme"},
      {"C:README.TXT", "readme"},
      {"c:sub\\deep\\inner.txt", "inner"},
      {"\x8F\x90\x88\x82\x85\x92.TXT", "cyrillic"},  // ПРИВЕТ.TXT
      {"\xAF\xE0\xA8\xA2\xA5\xE2.txt", "cyrillic"},  // привет.txt
      {"MISSING.TXT", "<none>"},
      {"SUB\\README.TXT", "<none>"},
  };
  for (const Case& c : cases) EXPECT_EQ(Contents(c.name), c.contents) << c.name;
}

TEST_F(Names, ExactSpellingIsPreferred) {
  test::WriteFile("ab", "lower");
  test::WriteFile("AB", "upper");
  EXPECT_EQ(Contents("ab"), "lower");
  EXPECT_EQ(Contents("AB"), "upper");
  // No exact match: the first spelling in byte order.
  EXPECT_EQ(Contents("Ab"), "upper");
}

// The host layer keeps the listings of the directories it looks in. What
// other programs change there is seen by the next lookup: a new name, a new
// spelling, a twin that comes first in byte order, a removal. (The wait lets
// a file system with coarse change times move past the listing's time.)
TEST_F(Names, LookupsSeeWhatOthersChange) {
  auto later = [] { usleep(20000); };
  test::WriteFile("Alpha.txt", "a");
  EXPECT_EQ(Contents("ALPHA.TXT"), "a");
  EXPECT_EQ(Contents("BETA.TXT"), "<none>");
  later();
  test::WriteFile("beta.txt", "b");
  EXPECT_EQ(Contents("BETA.TXT"), "b");
  later();
  ASSERT_EQ(rename("Alpha.txt", "alpha.TXT"), 0);
  EXPECT_EQ(Contents("ALPHA.TXT"), "a");
  later();
  test::WriteFile("ALPHA.txt", "twin");
  EXPECT_EQ(Contents("ALPHA.TXT"), "twin");
  SearchRec found;
  ASSERT_TRUE(FindFirst("ALPHA.TXT", 0x00, found));
  EXPECT_EQ(found.size, 4);
  ASSERT_EQ(unlink("ALPHA.txt"), 0);
  ASSERT_EQ(unlink("alpha.TXT"), 0);
  EXPECT_EQ(Contents("ALPHA.TXT"), "<none>");
  // What the host layer itself makes is found under any spelling at once.
  Handle h = Create("Gamma.Txt");
  ASSERT_NE(h, NoHandle);
  EXPECT_EQ(Write(h, "g", 1), 1);
  Close(h);
  EXPECT_EQ(Contents("GAMMA.TXT"), "g");
  ASSERT_TRUE(Rename("GAMMA.TXT", "Delta.txt"));
  EXPECT_EQ(Contents("gamma.txt"), "<none>");
  EXPECT_EQ(Contents("DELTA.TXT"), "g");
  ASSERT_TRUE(MakeDir("Sub"));
  ASSERT_TRUE(Rename("delta.txt", "SUB\\Epsilon.txt"));
  EXPECT_EQ(Contents("sub\\EPSILON.TXT"), "g");
  EXPECT_TRUE(Delete("SUB\\EPSILON.TXT"));
  EXPECT_EQ(Contents("SUB\\epsilon.txt"), "<none>");
}

TEST_F(Names, RootAndDrives) {
  test::WriteFile("file.txt", "here");
  std::string dos = Dos(Dir()) + "\\FILE.TXT";
  EXPECT_EQ(Contents(dos), "here");
  EXPECT_EQ(Contents("C:" + dos), "here");
  EXPECT_EQ(Contents("c:" + dos), "here");
  EXPECT_EQ(Contents(Dir() + "/file.txt"), "here");
  EXPECT_EQ(Contents("D:" + dos), "<none>");
  EXPECT_EQ(Contents("A:FILE.TXT"), "<none>");
  EXPECT_EQ(Create("B:NEW.TXT"), NoHandle);
  EXPECT_FALSE(MakeDir("E:\\NEWDIR"));
  SearchRec found;
  EXPECT_FALSE(FindFirst("D:*.*", 0x3F, found));
  EXPECT_FALSE(FindFirst("A:\\*.*", 0x3F, found));
}

TEST_F(Names, NewNamesKeepTheGivenSpelling) {
  mkdir("Sub", 0755);
  Handle h = Create("NewFile.TXT");
  ASSERT_NE(h, NoHandle);
  Close(h);
  h = Create("SUB\\Second.Txt");
  ASSERT_NE(h, NoHandle);
  Close(h);
  ASSERT_TRUE(MakeDir("sub\\\x8D\xAE\xA2\xA0\xEF"));  // Новая
  struct stat st;
  EXPECT_EQ(stat("NewFile.TXT", &st), 0);
  EXPECT_EQ(stat("Sub/Second.Txt", &st), 0);
  EXPECT_EQ(stat("Sub/Новая", &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  // Creating an existing file under another case truncates that file.
  test::WriteFile("Data.bin", "old contents");
  h = Create("DATA.BIN");
  ASSERT_NE(h, NoHandle);
  Close(h);
  EXPECT_EQ(test::ReadFile("Data.bin"), "");
  EXPECT_NE(stat("DATA.BIN", &st), 0);
}

TEST_F(Names, Devices) {
  for (const char* name : {"NUL", "nul", "Nul"}) {
    Handle h = Create(name);
    ASSERT_NE(h, NoHandle) << name;
    EXPECT_EQ(Write(h, "abc", 3), 3);
    EXPECT_EQ(Size(h), 0);
    Close(h);
    h = OpenRead(name);
    ASSERT_NE(h, NoHandle);
    char c;
    EXPECT_EQ(Read(h, &c, 1), 0);
    Close(h);
  }
  struct stat st;
  EXPECT_NE(stat("NUL", &st), 0);
  EXPECT_NE(stat("nul", &st), 0);
  Handle con = OpenReadWrite("con");
  EXPECT_NE(con, NoHandle);
  EXPECT_TRUE(Close(con));
  EXPECT_NE(stat("con", &st), 0);
}

TEST_F(Names, DirectoriesAndSpecialFilesAreNotOpenedAsFiles) {
  mkdir("Dir", 0755);
  mkfifo("pipe", 0644);
  EXPECT_EQ(OpenRead("DIR"), NoHandle);
  EXPECT_EQ(OpenReadWrite("DIR"), NoHandle);
  EXPECT_EQ(Create("DIR"), NoHandle);
  EXPECT_EQ(OpenRead("PIPE"), NoHandle);  // and does not hang
  EXPECT_EQ(Create("PIPE"), NoHandle);
  EXPECT_EQ(OpenRead(""), NoHandle);
  EXPECT_EQ(OpenRead(std::string_view("A\0B", 3)), NoHandle);
}

}  // namespace
}  // namespace kelvo::dos
