// The command-line words, the program's own path, the processor check and
// aligned allocation.
#include <cstring>

#include "platform/dos.h"
#include "scratch.h"

namespace kelvo::dos {
namespace {

TEST(Program, WordsAreConvertedAndSlashesBecomeBackslashes) {
  const char* argv[] = {"kelvo", "a", "sub/x.txt", "/g", "-r/x", "привет/Ё", "c:/a/b", nullptr};
  SetCommandLine(7, const_cast<char**>(argv));
  ASSERT_EQ(WordCount(), 6);
  EXPECT_EQ(Word(0), "a");
  EXPECT_EQ(Word(1), "sub\\x.txt");
  EXPECT_EQ(Word(2), "/g");
  EXPECT_EQ(Word(3), "-r/x");
  EXPECT_EQ(Word(4), "\xAF\xE0\xA8\xA2\xA5\xE2\\\xF0");
  EXPECT_EQ(Word(5), "c:\\a\\b");
  EXPECT_EQ(Word(6), "");
  EXPECT_EQ(Word(-1), "");
}

using ProgramFile = test::ScratchDir;

// From the program's own directory, from a sibling tree and from the root:
// the name opens the program and is never longer than the absolute one.
TEST_F(ProgramFile, OwnPathOpensTheProgramFromAnyDirectory) {
  std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string absolute = "C:" + exe;
  std::string exeDir = exe.substr(0, exe.find_last_of('/'));
  for (const std::string& dir : {Dir(), exeDir, std::string("/")}) {
    ASSERT_EQ(chdir(dir.c_str()), 0);
    std::string path = ProgramPath();
    EXPECT_LE(path.size(), absolute.size()) << dir;
    EXPECT_EQ(path.find('/'), std::string::npos) << path;
    Handle h = OpenRead(path);
    ASSERT_NE(h, NoHandle) << dir << ": " << path;
    char magic[4];
    EXPECT_EQ(Read(h, magic, 4), 4);
    EXPECT_EQ(std::memcmp(magic, "\x7F" "ELF", 4), 0);
    Close(h);
  }
}

TEST(Program, ProcessorIsAtLeastAn80286) { EXPECT_TRUE(ProcessorIs286OrLater()); }

TEST(Program, AlignedZeroFilledBuffers) {
  for (size_t n : {size_t{1}, size_t{35200}, size_t{65504}}) {
    uint8_t* p = AllocAligned(n);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
    for (size_t i = 0; i < n; ++i) ASSERT_EQ(p[i], 0) << i;
    FreeAligned(p);
  }
}

}  // namespace
}  // namespace kelvo::dos
