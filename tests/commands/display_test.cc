// The archiver's display of the entries: the entry name line with its
// directory rule, and the progress display.
#include "commands/entry_display.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "archive/archive_header.h"
#include "commands/archive_open.h"
#include "commands/entry_texts.h"
#include "platform/dos.h"
#include "driver/run_context.h"
#include "lib/volume_names.h"
#include "tests/archive/archive_builder.h"

namespace kelvo::testing {
namespace {

class Display : public ::testing::Test {
 protected:
  // Standard output written by fn, as UTF-8.
  template <typename Fn>
  std::string Output(Fn fn) {
    dos::FlushOut();
    ::testing::internal::CaptureStdout();
    fn();
    dos::FlushOut();
    return ::testing::internal::GetCapturedStdout();
  }
  Options options_;
  EntryDisplay display_{options_};
};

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
  display_.SetVerb("Testing: ");
  std::string out = Output([&] {
    display_.ReadingStarted("AB\\X.TXT");
    dos::WriteOut("\n");
    display_.ReadingStarted("CD\\Y.TXT");  // same length: same rule
    dos::WriteOut("\n");
    display_.ReadingStarted("LONG\\Z.TXT");
    dos::WriteOut("\n");
  });
  std::string rule1 = DirectoryRule("Testing: ", 17, "AB");
  std::string rule2 = DirectoryRule("Testing: ", 19, "LONG");
  EXPECT_EQ(out, rule1 + "\nTesting: AB\\X.TXT" + std::string(9, ' ') + "\n" +
                     "Testing: CD\\Y.TXT" + std::string(9, ' ') + "\n" + "\n" + rule2 +
                     "\nTesting: LONG\\Z.TXT" + std::string(9, ' ') + "\n");
  EXPECT_EQ(display_.LastNameWidth(), 19);
}

TEST_F(Display, PaddedNameStopsAt255SoItsWidthIsKept) {
  // One backslash near the end of a 250-character name: padding to 14 after
  // it would pass 255; the width must still fit LastNameWidth, or every
  // such name would get a rule of its own.
  std::string name = std::string(244, 'D') + "\\F.TXT";
  EXPECT_EQ(ShownName(name), name + std::string(5, ' '));
  display_.SetVerb("Testing: ");
  std::string out = Output([&] {
    display_.AddingStarted(name, "D");
    dos::WriteOut("\n");
    display_.AddingStarted(name, "D");
    dos::WriteOut("\n");
  });
  EXPECT_EQ(display_.LastNameWidth(), 255);
  std::string line = "Testing: " + name + std::string(5, ' ') + "\n";
  EXPECT_EQ(out, DirectoryRule("Testing: ", 255, "D") + "\n" + line + line);
}

TEST_F(Display, ProgressCellCounts) {
  struct Case {
    int32_t size;
    int32_t cells;
  } cases[] = {{0, 1}, {4093, 1}, {4094, 2}, {122819, 30}, {122820, 31}, {122821, 31},
               {2000000000, 31}};
  options_.progressBar = false;
  for (const Case& c : cases) {
    display_.ProgressStarted(c.size);
    EXPECT_EQ(display_.ProgressCells(), c.cells) << c.size;
  }
}

TEST(ProgressText, BarForm) {
  const std::string back(3, '\b');
  EXPECT_EQ(ProgressText(0, 3, true), "\xB1\xB1\xB1" + back);
  EXPECT_EQ(ProgressText(0.5, 3, true), "\xDB\xDB\xB1" + back);  // 1.5 rounds away from zero
  EXPECT_EQ(ProgressText(0.49, 3, true), "\xDB\xB1\xB1" + back);
  EXPECT_EQ(ProgressText(1, 3, true), "\xDB\xDB\xDB" + back);
  EXPECT_EQ(ProgressText(1.7, 3, true), "\xDB\xDB\xDB" + back) << "never more cells than the display";
  EXPECT_EQ(ProgressText(-0.2, 3, true), "\xB1\xB1\xB1" + back);
}

TEST(ProgressText, PercentageForm) {
  const std::string back(5, '\b');
  // 31 cells, for amounts of 122820 bytes and more: one decimal.
  EXPECT_EQ(ProgressText(0, 31, false), " 0.0%" + back);
  EXPECT_EQ(ProgressText(0.453, 31, false), "45.3%" + back);
  EXPECT_EQ(ProgressText(0.989, 31, false), "98.9%" + back);
  EXPECT_EQ(ProgressText(0.99, 31, false), " 100%" + back);
  EXPECT_EQ(ProgressText(0.995, 31, false), " 100%" + back);
  EXPECT_EQ(ProgressText(0, 30, false), "   0%" + back);
  EXPECT_EQ(ProgressText(0.453, 30, false), "  45%" + back);
  EXPECT_EQ(ProgressText(0.995, 30, false), " 100%" + back);
}

TEST_F(Display, TitleLinesAndTheRuleThatFollows) {
  ArchiveHeader h;
  h.created = DosTime(1993, 1, 5, 14, 7, 2);
  display_.SetVerb("Testing: ");
  Output([&] { display_.ReadingStarted("A.TXT"); });
  ASSERT_NE(display_.LastNameWidth(), 0);
  EXPECT_EQ(Output([&] { display_.ShowTitle(TitleKind::Open, "A.KLV", h); }),
            "\nOpen archive - A.KLV\nArchive date -  Jan 5 1993  14:7:2\n\n");
  EXPECT_EQ(display_.LastNameWidth(), 0) << "the next name gets its rule";
  h.created = DosTime(2026, 12, 31, 0, 0, 0);
  EXPECT_EQ(Output([&] { display_.ShowTitle(TitleKind::Create, "B.KLV", h); }),
            "\nCreate archive - B.KLV\nArchive date -  Dec 31 2026  0:0:0\n\n");
}

TEST(ArchiveDateLine, DamagedMonthsShowAMarker) {
  for (int month : {0, 13, 15}) {
    uint32_t packed = (DosTime(1999, 1, 9, 1, 2, 4) & ~(0xFu << 21)) | (uint32_t(month) << 21);
    EXPECT_EQ(ArchiveDateLine(packed), "Archive date -  ??? 9 1999  1:2:4") << month;
  }
}

// An archive a command opens shows its title; the new archive, opened again
// to be tested, shows none. Opening a self-extracting archive turns the
// run's self-extractor flag on (a rewrite keeps the stub) and its key off
// (the entries are never unscrambled).
TEST_F(Display, OpeningAnArchiveShowsItsTitleAndTakesItsStub) {
  ScopedWorkDir dir;
  Bytes header = ArchiveBuilder().Header().bytes();
  for (const char* name : {"A.KLV", "A.\xFB" "CA"}) {  // code page 866 names
    dos::Handle h = dos::Create(name);
    ASSERT_EQ(dos::Write(h, header.data(), header.size()), 8);
    dos::Close(h);
  }
  RunContext run;
  run.tempArchiveFile.name = "A.\xFB" "CA";
  run.archiveFile.name = "A.KLV";
  run.garbleKey = 0x1234;
  ArchiveHeader read;
  EXPECT_EQ(Output([&] {
              OpenForCommand(run, run.tempArchiveFile, read, ArchiveAccess::Write, display_);
            }),
            "");
  EXPECT_NE(Output([&] { OpenForCommand(run, run.archiveFile, read, ArchiveAccess::Read, display_); })
                .find("Open archive - A.KLV"),
            std::string::npos);
  EXPECT_FALSE(run.options.sfx);
  EXPECT_EQ(run.garbleKey, 0x1234) << "a plain archive leaves the key alone";
  run.archiveFile.Close();
  run.tempArchiveFile.Close();

  WriteHostFile("S.EXE", ArchiveBuilder().SfxPrefix(100).Header().bytes());
  BoundFile sfx{"S.EXE"};
  Output([&] { OpenForCommand(run, sfx, read, ArchiveAccess::Read, display_); });
  sfx.Close();
  EXPECT_TRUE(run.options.sfx);
  EXPECT_EQ(run.garbleKey, 0);
  dos::ReleaseLocks();
}

// An entry added to a volume takes its name, its data and 24 bytes besides
// from the room left; without a volume size the room is never used up.
TEST(VolumeSpace, AnEntryTakesItsNameDataAnd24Bytes) {
  EntryHeader entry;
  entry.name = "A.TXT";
  entry.packedSize = 3;
  using api::impl::RoomAfter;
  EXPECT_EQ(RoomAfter(100000, entry), 100000 - (5 + 3 + 24));
  EXPECT_EQ(RoomAfter(NoVolumeSize, entry), NoVolumeSize);
  entry.packedSize = 0x7FFFFFFF;
  EXPECT_EQ(RoomAfter(-2147483647, entry), INT32_MIN) << "never below the least 32-bit value";
}

}  // namespace
}  // namespace kelvo::testing
