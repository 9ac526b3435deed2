// The d command: the patterns it needs, byte-for-byte copies of the kept
// entries, and deleting every entry.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/commands/command_test.h"

namespace kelvo::commands_test {
namespace {

using e2e::Lines;
using e2e::RunResult;
using ::testing::HasSubstr;
using ::testing::Not;

using DeleteTest = CommandTest;

// With no pattern at all, or with *.* as the first one, the command deletes nothing, even when a
// later pattern such as A.TXT names an entry. The unchanged bytes, date included, show that the
// archive is not even rewritten.
TEST_F(DeleteTest, NeedsAPatternOtherThanStarDotStarFirst) {
  std::string bytes = ArchiveBytes({Stored("A.TXT", "a")});
  for (std::vector<std::string> args : {std::vector<std::string>{"d", "ARC"},
                                        std::vector<std::string>{"d", "ARC", "*.*", "A.TXT"}}) {
    Dir().WriteFile("ARC.KLV", bytes);
    RunResult r = Kelvo(args);
    std::vector<std::string> lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 2u) << r.out;  // the banner and the time line
    EXPECT_THAT(lines[1], HasSubstr("Time of work: "));
    EXPECT_EQ(Dir().ReadFile("ARC.KLV"), bytes);
  }
}

// The kept entries carry a garbled flag, a comment and method 3, which extraction skips as
// unknown, so the copy must not depend on decoding an entry.
TEST_F(DeleteTest, KeptEntriesAreByteForByteCopiesInOrder) {
  TestEntry commented = Stored("KEEP1.C", "kept one");
  commented.flags = FlagComment | FlagGarbled;
  commented.comment = "a comment";
  TestEntry odd = Stored("WORK\\KEEP2.C", "kept two");
  odd.method = 3;
  std::vector<TestEntry> all = {Stored("A.TXT", "a"), commented, Stored("SUB\\B.TXT", "b"), odd};
  Dir().WriteFile("ARC.KLV", ArchiveBytes(all));
  RunResult r = Kelvo({"d", "ARC", "OTHER\\*.TXT"});
  EXPECT_THAT(r.out, HasSubstr("Deleting: A.TXT\nDeleting: SUB\\B.TXT\nDeleted 2 file(s) \n"));
  std::string now = Dir().ReadFile("ARC.KLV");
  std::string expected = ArchiveBytes({commented, odd});
  // The 8-byte header is compared in two halves below: bytes 0 to 3 stay as they were, bytes 4 to
  // 7 must differ.
  ASSERT_EQ(now.size(), expected.size());
  EXPECT_EQ(now.substr(8), expected.substr(8));  // the header carries the new date
  EXPECT_EQ(now.substr(0, 4), expected.substr(0, 4));
  EXPECT_NE(now.substr(4, 4), expected.substr(4, 4));
  EXPECT_FALSE(Dir().Exists("ARC." + TempExt));
}

TEST_F(DeleteTest, NoMatchRewritesTheArchiveWithANewDate) {
  std::string bytes = ArchiveBytes({Stored("A.TXT", "a")});
  Dir().WriteFile("ARC.KLV", bytes);
  RunResult r = Kelvo({"d", "ARC", "*.C"});
  EXPECT_THAT(r.out, HasSubstr("Deleted 0 file(s) \n"));
  std::string now = Dir().ReadFile("ARC.KLV");
  EXPECT_EQ(now.substr(8), bytes.substr(8));
  EXPECT_NE(now.substr(4, 4), bytes.substr(4, 4));
}

// Here *.* does select every entry, because another pattern comes before it.
TEST_F(DeleteTest, DeletingEveryEntryRemovesTheArchive) {
  for (std::vector<std::string> args : {std::vector<std::string>{"d", "ARC", "A.TXT", "*.*"},
                                        std::vector<std::string>{"d", "ARC", "*.TXT"}}) {
    // Each pass needs a new archive, since the run before removed it.
    Dir().WriteFile("ARC.KLV", ArchiveBytes({Stored("A.TXT", "a"), Stored("B.TXT", "b")}));
    RunResult r = Kelvo(args);
    EXPECT_THAT(r.out, HasSubstr("Deleted 2 file(s) \nArchive deleted. \nTime of work: "));
    // An empty directory rules out a leftover temporary archive as well as the old one.
    EXPECT_TRUE(Dir().List().empty()) << r.out;
  }
}

TEST_F(DeleteTest, ArchiveWordWithWildcardsIsNotFound) {
  Dir().WriteFile("ARC.KLV", ArchiveBytes({Stored("A.TXT", "a")}));
  RunResult r = KelvoEnding(193, {"d", "*.KLV", "A.TXT"});
  EXPECT_THAT(r.out, HasSubstr("Archive [*.KLV] not found."));
  EXPECT_EQ(Names("ARC.KLV"), "A.TXT;");
}

TEST_F(DeleteTest, DamagedArchiveLeavesTheOldOneUnchanged) {
  // The two stray bytes follow two intact entries, so the damage lies beyond the entry to be
  // deleted.
  std::string bytes = ArchiveBytes({Stored("A.TXT", "a"), Stored("B.TXT", "b")}) + "xx";
  Dir().WriteFile("ARC.KLV", bytes);
  RunResult r = KelvoEnding(192, {"d", "ARC", "A.TXT"});
  EXPECT_THAT(r.out, HasSubstr("Archive [ARC.KLV] damaged."));
  EXPECT_EQ(Dir().ReadFile("ARC.KLV"), bytes);
  EXPECT_EQ(Dir().List(), (std::vector<std::string>{"ARC.KLV"}));
}

}  // namespace
}  // namespace kelvo::commands_test
