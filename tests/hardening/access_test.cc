// Files the archiver cannot change or cannot find: a read-only archive, a
// read-only directory (a tmpfs mounted read-only, which binds root too), a
// volume set with a missing volume and one with a damaged middle volume.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/hardening/hardening_fixture.h"

namespace kelvo::hardening {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class AccessTest : public HardeningTest {
 protected:
  void MakeArchive() {
    Dir().WriteFile("A.TXT", Text(3000));
    Dir().WriteFile("B.BIN", Noise(2000, 4));
    Kelvo({"a", "ARC", "A.TXT", "B.BIN"});
    before_ = Dir().ReadFile("ARC.KLV");
  }
  std::string before_;
};

// An archive the user may not change is still read: it is listed, tested and
// extracted. The commands that replace it with a new copy (the add family,
// delete, extraction with /d) need to change it: they report it as not
// found, change nothing and extract or delete nothing.
TEST_F(AccessTest, ReadOnlyArchive) {
  MakeArchive();
  Dir().WriteFile("C.TXT", "new");
  Dir().MakeDir("OUT");
  Dir().SetReadOnly("ARC.KLV", true);

  e2e::RunResult list = Kelvo({"l", "ARC"});
  EXPECT_THAT(list.out, HasSubstr("Open archive - ARC.KLV\n"));
  EXPECT_THAT(list.out, HasSubstr("\n A.TXT "));
  EXPECT_THAT(list.out, HasSubstr("\n B.BIN "));
  EXPECT_THAT(list.out, HasSubstr("\n   2 file(s) "));
  e2e::RunResult test = Kelvo({"t", "ARC"});
  EXPECT_THAT(test.out, HasSubstr("Tested 2 file(s) \n"));
  EXPECT_THAT(test.out, Not(HasSubstr("CRC Error")));
  e2e::RunResult extract = Kelvo({"x", "..\\ARC"}, Dir().PathOf("OUT"));
  EXPECT_THAT(extract.out, HasSubstr("Extracted 2 file(s) \n"));
  EXPECT_EQ(Dir().ReadFile("OUT/A.TXT"), Text(3000));
  EXPECT_EQ(Dir().ReadFile("OUT/B.BIN"), Noise(2000, 4));
  EXPECT_EQ(Dir().ReadFile("ARC.KLV"), before_);

  Dir().MakeDir("MOVED");
  struct Case {
    std::vector<std::string> args;
    std::string cwd, shown;
  } cases[] = {
      {{"a", "ARC", "C.TXT"}, "", "ARC.KLV"},
      {{"m", "ARC", "C.TXT"}, "", "ARC.KLV"},
      {{"u", "ARC", "C.TXT"}, "", "ARC.KLV"},
      {{"d", "ARC", "A.TXT"}, "", "ARC.KLV"},
      {{"x", "/d", "..\\ARC", "A.TXT"}, "MOVED", "..\\ARC.KLV"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    e2e::RunResult r = KelvoEnding(193, c.args, c.cwd.empty() ? "" : Dir().PathOf(c.cwd));
    EXPECT_THAT(r.out, HasSubstr("Archive [" + c.shown + "] not found.\nTime of work: "));
    EXPECT_THAT(r.out, Not(HasSubstr("Extracting")));
    EXPECT_EQ(Dir().ReadFile("ARC.KLV"), before_);
    EXPECT_EQ(Dir().ReadFile("C.TXT"), "new");
    EXPECT_TRUE(Dir().List("MOVED").empty());
    EXPECT_TRUE(NoLeftovers());
  }
}

class ReadOnlyDirTest : public AccessTest {
 protected:
  bool MountReadOnly() {
    disk_.emplace(Dir().PathOf("RO"), 256);
    if (!disk_->ok()) return false;
    Dir().WriteFile("RO/ARC.KLV", before_);
    return disk_->MakeReadOnly();
  }
  std::optional<SmallDisk> disk_;
};

// The new archive cannot be made next to the old one; extraction cannot make
// its scratch file in a read-only current directory; the archive there is
// still listed and tested.
TEST_F(ReadOnlyDirTest, NothingChangesAndTheMessageSaysWhy) {
  MakeArchive();
  if (!MountReadOnly()) GTEST_SKIP() << (disk_ ? disk_->why() : "") << " (read-only tmpfs)";
  Dir().WriteFile("C.TXT", "new");
  // The archive itself cannot be opened for writing on a read-only disk.
  e2e::RunResult add = KelvoEnding(193, {"a", "RO\\ARC", "C.TXT"});
  EXPECT_THAT(add.out, HasSubstr("Archive [RO\\ARC.KLV] not found.\nTime of work: "));
  e2e::RunResult del = KelvoEnding(193, {"d", "RO\\ARC", "A.TXT"});
  EXPECT_THAT(del.out, HasSubstr("Archive [RO\\ARC.KLV] not found.\nTime of work: "));
  // Listing and testing only read it, which a read-only disk allows.
  e2e::RunResult list = Kelvo({"l", "RO\\ARC"});
  EXPECT_THAT(list.out, HasSubstr("\n   2 file(s) "));
  e2e::RunResult test = Kelvo({"t", "RO\\ARC"});
  EXPECT_THAT(test.out, HasSubstr("Tested 2 file(s) \n"));
  // A new archive in a read-only directory.
  e2e::RunResult create = KelvoEnding(101, {"a", "RO\\NEW", "C.TXT"});
  EXPECT_THAT(create.out, HasSubstr("Disk write error.\nTime of work: "));
  // Extracting into a read-only current directory from an archive elsewhere.
  e2e::RunResult extract = KelvoEnding(101, {"e", "..\\ARC"}, Dir().PathOf("RO"));
  EXPECT_THAT(extract.out, HasSubstr("Disk write error.\nTime of work: "));
  EXPECT_EQ(Dir().List("RO"), std::vector<std::string>{"ARC.KLV"});
  EXPECT_EQ(Dir().ReadFile("RO/ARC.KLV"), before_);
}

// ---- Volume sets -----------------------------------------------------------------

class VolumeSetTest : public HardeningTest {
 protected:
  // FOO.KLV, FOO.01A and FOO.02A with one file each (A.BIN, B.BIN, C.BIN).
  void MakeSet() {
    Dir().WriteFile("A.BIN", Noise(3000, 1));
    Dir().WriteFile("B.BIN", Noise(3000, 2));
    Dir().WriteFile("C.BIN", Noise(3000, 3));
    Kelvo({"a", "/v4", "/y", "FOO", "*.BIN"});
    ASSERT_TRUE(Dir().Exists("FOO.KLV") && Dir().Exists("FOO.01A") && Dir().Exists("FOO.02A"));
  }
  static int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
};

// The walk ends at the first missing volume, without a message.
TEST_F(VolumeSetTest, MissingVolumeEndsTheWalk) {
  MakeSet();
  std::filesystem::remove(Dir().PathOf("FOO.01A"));
  e2e::RunResult r = Kelvo({"t", "/v4", "/y", "FOO"});
  EXPECT_THAT(r.out, HasSubstr("Testing: A.BIN"));
  EXPECT_THAT(r.out, Not(HasSubstr("C.BIN")));
  EXPECT_THAT(r.out, HasSubstr("Tested 1 file(s) \nTime of work: "));
}

// Damaged data in the middle volume is reported on its entry's line and the
// walk goes on to the last volume.
TEST_F(VolumeSetTest, DamagedDataInTheMiddleVolume) {
  MakeSet();
  std::string middle = Dir().ReadFile("FOO.01A");
  middle[middle.size() - 100] ^= 0x55;
  Dir().WriteFile("FOO.01A", middle);
  // The walk completes; the entry that failed its check makes the status 2.
  e2e::RunResult r = KelvoEnding(2, {"e", "/v4", "/y", "FOO"});
  EXPECT_THAT(r.out, HasSubstr("Extracting: B.BIN"));
  EXPECT_THAT(r.out, HasSubstr("CRC Error ! "));
  EXPECT_EQ(Count(r.out, "CRC OK. "), 2) << r.out;
  EXPECT_EQ(Dir().ReadFile("C.BIN"), Noise(3000, 3));
  EXPECT_TRUE(NoLeftovers());
}

// A damaged entry header in the middle volume ends the run with the
// volume's name; the volumes before it were handled, the one after is not.
TEST_F(VolumeSetTest, DamagedHeaderInTheMiddleVolume) {
  MakeSet();
  std::string middle = Dir().ReadFile("FOO.01A");
  middle[8] = 'X';  // the first entry's signature
  Dir().WriteFile("FOO.01A", middle);
  e2e::RunResult r = KelvoEnding(192, {"t", "/v4", "/y", "FOO"});
  EXPECT_THAT(r.out, HasSubstr("Testing: A.BIN"));
  EXPECT_THAT(r.out, HasSubstr("Archive [FOO.01A] damaged.\nTime of work: "));
  EXPECT_THAT(r.out, Not(HasSubstr("C.BIN")));
}

}  // namespace
}  // namespace kelvo::hardening
