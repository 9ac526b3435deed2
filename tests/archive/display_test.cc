// The entry name line with its directory rule, and the progress display.
#include <gtest/gtest.h>

#include "archive/display.h"
#include "tests/archive/archive_fixture.h"

namespace kelvo::testing {
namespace {

class Display : public ArchiveTest {};

TEST_F(Display, ShownNamePaddingAndShortening) {
  struct Case {
    const char* name;
    std::string shown;
  } cases[] = {
      {"A.TXT", "A.TXT" + std::string(9, ' ')},
      {"LONGERNAME.TXTX", "LONGERNAME.TXTX"},  // longer than 14: unchanged
      {"SUB\\A.TXT", "SUB\\A.TXT" + std::string(9, ' ')},
      {"WORK\\SRC\\OLD\\DEEP\\FILE.TXT", "WORK\\...\\FILE.TXT" + std::string(6, ' ')},
      // 30 characters exactly: kept whole.
      {"AAAAA\\BBBBBBBBB\\C", "AAAAA\\BBBBBBBBB\\C" + std::string(13, ' ')},
      // 31: shortened.
      {"AAAAAA\\BBBBBBBBB\\C", "AAAAAA\\...\\C" + std::string(13, ' ')},
      // Long but with one backslash only: kept whole.
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ\\F", "ABCDEFGHIJKLMNOPQRSTUVWXYZ\\F" + std::string(13, ' ')},
  };
  for (const Case& c : cases) EXPECT_EQ(ShownName(c.name), c.shown) << c.name;
  // The shortened name keeps at most 64 characters.
  std::string deep = "A\\B\\" + std::string(100, 'F');
  EXPECT_EQ(ShownName(deep), "A\\...\\" + std::string(58, 'F'));
}

TEST_F(Display, RuleIsCentredAmongDashes) {
  // "Adding: " + 14 + 5 = 27 wide, " C:\WORK " is 9: 9 dashes either side.
  EXPECT_EQ(DirectoryRule("Adding: ", 14, "C:\\WORK"),
            std::string(9, '-') + " C:\\WORK " + std::string(9, '-'));
  // An odd remainder puts the extra dash after the text.
  EXPECT_EQ(DirectoryRule("Adding: ", 14, "C:\\WORK2"),
            std::string(8, '-') + " C:\\WORK2 " + std::string(9, '-'));
  // A text at least as wide as the line stands alone.
  std::string wide(30, 'D');
  EXPECT_EQ(DirectoryRule("Adding: ", 14, wide), " " + wide + " ");
}

TEST_F(Display, NewRuleOnlyWhenTheWidthChanges) {
  std::string out = Output([] {
    ShowEntryName("Testing: ", "AB\\X.TXT", "AB");
    dos::WriteOut("\n");
    ShowEntryName("Testing: ", "CD\\Y.TXT", "CD");  // same length: same rule
    dos::WriteOut("\n");
    ShowEntryName("Testing: ", "LONG\\Z.TXT", "LONG");
    dos::WriteOut("\n");
  });
  std::string rule1 = DirectoryRule("Testing: ", 17, "AB");
  std::string rule2 = DirectoryRule("Testing: ", 19, "LONG");
  EXPECT_EQ(out, rule1 + "\nTesting: AB\\X.TXT" + std::string(9, ' ') + "\n" +
                     "Testing: CD\\Y.TXT" + std::string(9, ' ') + "\n" + "\n" + rule2 +
                     "\nTesting: LONG\\Z.TXT" + std::string(9, ' ') + "\n");
  EXPECT_EQ(LastNameWidth, 19);
}

TEST_F(Display, PaddedNameStopsAt255SoItsWidthIsKept) {
  // One backslash near the end of a 250-character name: padding to 14 after
  // it would pass 255; the width must still fit LastNameWidth, or every
  // such name would get a rule of its own.
  std::string name = std::string(244, 'D') + "\\F.TXT";
  EXPECT_EQ(ShownName(name), name + std::string(5, ' '));
  std::string out = Output([&] {
    ShowEntryName("Testing: ", name, "D");
    dos::WriteOut("\n");
    ShowEntryName("Testing: ", name, "D");
    dos::WriteOut("\n");
  });
  EXPECT_EQ(LastNameWidth, 255);
  std::string line = "Testing: " + name + std::string(5, ' ') + "\n";
  EXPECT_EQ(out, DirectoryRule("Testing: ", 255, "D") + "\n" + line + line);
}

TEST_F(Display, ProgressCellCounts) {
  struct Case {
    int32_t size;
    int32_t cells;
  } cases[] = {{0, 1}, {4093, 1}, {4094, 2}, {122819, 30}, {122820, 31}, {122821, 31},
               {2000000000, 31}};
  TheOptions.progressBar = false;
  for (const Case& c : cases) {
    ProgressStart(c.size);
    EXPECT_EQ(ProgressCells, c.cells) << c.size;
  }
}

TEST_F(Display, BarForm) {
  ProgressCells = 3;
  const std::string back(3, '\b');
  EXPECT_EQ(ProgressText(0), "\xB1\xB1\xB1" + back);
  EXPECT_EQ(ProgressText(0.5), "\xDB\xDB\xB1" + back);  // 1.5 rounds away from zero
  EXPECT_EQ(ProgressText(0.49), "\xDB\xB1\xB1" + back);
  EXPECT_EQ(ProgressText(1), "\xDB\xDB\xDB" + back);
  EXPECT_EQ(ProgressText(1.7), "\xDB\xDB\xDB" + back) << "never more cells than the display";
  EXPECT_EQ(ProgressText(-0.2), "\xB1\xB1\xB1" + back);
}

TEST_F(Display, PercentageForm) {
  TheOptions.progressBar = false;
  const std::string back(5, '\b');
  ProgressCells = 31;  // amounts of 122820 bytes and more: one decimal
  EXPECT_EQ(ProgressText(0), " 0.0%" + back);
  EXPECT_EQ(ProgressText(0.453), "45.3%" + back);
  EXPECT_EQ(ProgressText(0.989), "98.9%" + back);
  EXPECT_EQ(ProgressText(0.99), " 100%" + back);
  EXPECT_EQ(ProgressText(0.995), " 100%" + back);
  ProgressCells = 30;
  EXPECT_EQ(ProgressText(0), "   0%" + back);
  EXPECT_EQ(ProgressText(0.453), "  45%" + back);
  EXPECT_EQ(ProgressText(0.995), " 100%" + back);
}

}  // namespace
}  // namespace kelvo::testing
