// A full disk while adding and while extracting. The disk is a small tmpfs
// in a private mount namespace; the archive (adding) or the current directory
// (extracting) lies on it. Every time the run must end with "Disk full." and
// status 187 (or "Disk write error." and 101), keep the old archive byte for
// byte, and leave neither
// a new archive under its temporary name nor a scratch file nor a partial file
// under an entry's name.
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/archive/archive_builder.h"
#include "tests/hardening/hardening_fixture.h"

namespace kelvo::hardening {
namespace {

using ::testing::AnyOf;
using ::testing::HasSubstr;

class DiskFullTest : public HardeningTest {
 protected:
  // Mounts a tmpfs of `kilobytes` on Dir()/FS; false (and the test skips)
  // where that is not permitted.
  bool MountDisk(size_t kilobytes) {
    disk_.emplace(Dir().PathOf("FS"), kilobytes);
    return disk_->ok();
  }
  std::string Why() const { return disk_->why(); }
  // Runs kelvo, which must end by the full disk.
  e2e::RunResult KelvoFillingTheDisk(std::vector<std::string> args, std::string cwd = "") {
    e2e::RunResult r = KelvoEndingAsItSays(std::move(args), std::move(cwd));
    ExpectFullDisk(r);
    return r;
  }
  // Runs kelvo with KELVO_THREADS=threads, to any end.
  e2e::RunResult KelvoOnThreads(int threads, std::vector<std::string> args, std::string cwd) {
    return Checked(Run(e2e::RequireProgram("kelvo"),
                       {.args = std::move(args), .cwd = std::move(cwd), .timeout = 120,
                        .env = {"KELVO_THREADS=" + std::to_string(threads)}}),
                   std::nullopt);
  }
  static void ExpectFullDisk(const e2e::RunResult& r) {
    if (r.status == 187) {
      EXPECT_THAT(r.out, HasSubstr("Disk full.\n"));
    } else {
      EXPECT_EQ(r.status, 101) << r.out;
      EXPECT_THAT(r.out, HasSubstr("Disk write error.\n"));
    }
    EXPECT_THAT(r.out, HasSubstr("Time of work: "));
  }

 private:
  std::optional<SmallDisk> disk_;
};

#define KELVO_REQUIRE_DISK(kb) \
  if (!MountDisk(kb)) GTEST_SKIP() << Why()

// ---- Adding ---------------------------------------------------------------------

struct AddCase {
  const char* name;
  size_t diskKilobytes;
  std::vector<std::pair<std::string, size_t>> oldFiles;  // in the old archive (noise)
  std::vector<std::pair<std::string, size_t>> newFiles;  // added now (noise)
};

void PrintTo(const AddCase& c, std::ostream* os) { *os << c.name; }

class DiskFullWhileAdding : public DiskFullTest,
                            public ::testing::WithParamInterface<AddCase> {};

TEST_P(DiskFullWhileAdding, KeepsTheOldArchiveAndLeavesNothing) {
  const AddCase& c = GetParam();
  // The old archive is written off the small disk, then put on it.
  uint32_t seed = 1;
  std::vector<std::string> oldNames;
  for (const auto& [name, size] : c.oldFiles) {
    Dir().WriteFile(name, Noise(size, seed++));
    oldNames.push_back(name);
  }
  std::vector<std::string> args = {"a", "ARC"};
  args.insert(args.end(), oldNames.begin(), oldNames.end());
  Kelvo(args);
  const std::string before = Dir().ReadFile("ARC.KLV");
  KELVO_REQUIRE_DISK(c.diskKilobytes);
  Dir().WriteFile("FS/ARC.KLV", before);
  std::vector<std::string> add = {"a", "FS\\ARC"};
  for (const auto& [name, size] : c.newFiles) {
    Dir().WriteFile(name, Noise(size, seed++));
    add.push_back(name);
  }
  KelvoFillingTheDisk(add);
  EXPECT_EQ(Dir().ReadFile("FS/ARC.KLV"), before);
  EXPECT_EQ(Dir().List("FS"), std::vector<std::string>{"ARC.KLV"});
  EXPECT_TRUE(NoLeftovers());
}

INSTANTIATE_TEST_SUITE_P(
    Points, DiskFullWhileAdding,
    ::testing::Values(
        // The first new entry does not fit (after the old entry was copied).
        AddCase{"InTheFirstEntry", 64, {{"OLD.BIN", 1000}}, {{"BIG.BIN", 200000}}},
        // Two entries fit, the third does not.
        AddCase{"InALaterEntry",
                96,
                {{"OLD.BIN", 1000}},
                {{"A.BIN", 20000}, {"B.BIN", 20000}, {"C.BIN", 200000}}},
        // The old entries themselves do not fit a second time.
        AddCase{"WhileCopyingOldEntries", 64, {{"OLD.BIN", 40000}}, {{"S.TXT", 10}}}),
    [](const ::testing::TestParamInfo<AddCase>& info) { return std::string(info.param.name); });

// The copied old archive fills the disk to the last byte, so the next write
// is the header of the new entry and stores nothing: "Disk full.".
TEST_F(DiskFullTest, WhileWritingAnEntryHeader) {
  // 8 + (21 + 5) + data = one page of the tmpfs exactly.
  testing::EntrySpec layout;
  layout.name = "A.BIN";
  layout.contents = testing::ToBytes(Noise(4096 - 8 - 26, 3));
  layout.data = layout.contents;
  testing::ArchiveBuilder archive;
  archive.Header().Entry(layout);
  ASSERT_EQ(archive.bytes().size(), 4096u);
  KELVO_REQUIRE_DISK(8);
  archive.WriteTo(Dir().PathOf("FS/ARC.KLV"));
  const std::string before = Dir().ReadFile("FS/ARC.KLV");
  Dir().WriteFile("B.TXT", "tiny");
  e2e::RunResult r = KelvoEnding(187, {"a", "FS\\ARC", "B.TXT"});
  EXPECT_THAT(r.out, HasSubstr("Disk full.\n"));
  EXPECT_EQ(Dir().ReadFile("FS/ARC.KLV"), before);
  EXPECT_EQ(Dir().List("FS"), std::vector<std::string>{"ARC.KLV"});
  EXPECT_TRUE(NoLeftovers());
}

// Deleting copies the entries that stay; with e /d the extracted entries are
// deleted right after the extraction. Either way the copy does not fit.
TEST_F(DiskFullTest, WhileDeleting) {
  Dir().WriteFile("A.TXT", "small file");
  Dir().WriteFile("BIG.BIN", Noise(40000, 11));
  Kelvo({"a", "ARC", "A.TXT", "BIG.BIN"});
  const std::string before = Dir().ReadFile("ARC.KLV");
  std::filesystem::remove(Dir().PathOf("A.TXT"));
  KELVO_REQUIRE_DISK(64);
  for (std::vector<std::string> args : {std::vector<std::string>{"d", "FS\\ARC", "A.TXT"},
                                        {"e", "/d", "FS\\ARC", "A.TXT"}}) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    Dir().WriteFile("FS/ARC.KLV", before);
    KelvoFillingTheDisk(args);
    EXPECT_EQ(Dir().ReadFile("FS/ARC.KLV"), before);
    EXPECT_EQ(Dir().List("FS"), std::vector<std::string>{"ARC.KLV"});
    EXPECT_TRUE(NoLeftovers());
  }
  // The extraction itself was done before the copy failed.
  EXPECT_EQ(Dir().ReadFile("A.TXT"), "small file");
}

// ---- Extracting -------------------------------------------------------------

// The current directory is the small disk: the scratch file fills it.
TEST_F(DiskFullTest, WhileExtractingLeavesNoPartialFile) {
  // Entries in name order: A.TXT, BIG.BIN, C.TXT.
  Dir().WriteFile("A.TXT", "small file");
  Dir().WriteFile("BIG.BIN", Noise(200000, 9));
  Dir().WriteFile("C.TXT", Text(5000));
  Kelvo({"a", "ARC", "A.TXT", "BIG.BIN", "C.TXT"});
  KELVO_REQUIRE_DISK(64);
  KelvoFillingTheDisk({"e", "..\\ARC"}, Dir().PathOf("FS"));
  // The entry before the full disk is there; the one that did not fit and
  // the ones after it are not, not even in part.
  EXPECT_EQ(Dir().List("FS"), std::vector<std::string>{"A.TXT"});
  EXPECT_EQ(Dir().ReadFile("FS/A.TXT"), "small file");
  EXPECT_TRUE(NoLeftovers());
}

// An existing file of the entry's name is replaced only by a whole entry.
TEST_F(DiskFullTest, WhileExtractingKeepsTheExistingFile) {
  Dir().WriteFile("BIG.BIN", Noise(200000, 10));
  Kelvo({"a", "ARC", "BIG.BIN"});
  KELVO_REQUIRE_DISK(64);
  Dir().WriteFile("FS/BIG.BIN", "the file as it was");
  KelvoFillingTheDisk({"e", "/y", "..\\ARC"}, Dir().PathOf("FS"));
  EXPECT_EQ(Dir().ReadFile("FS/BIG.BIN"), "the file as it was");
  EXPECT_EQ(Dir().List("FS"), std::vector<std::string>{"BIG.BIN"});
  EXPECT_TRUE(NoLeftovers());
}

// ---- On several threads --------------------------------------------------------

// What a run left that one thread and several must leave alike: its texts
// without the time of work, its status, and the files on the small disk.
std::string Outcome(const e2e::RunResult& r, const e2e::TempDir& dir) {
  std::string text = r.out.substr(0, r.out.find("Time of work: "));
  text += "[status " + std::to_string(r.status) + "]\n";
  for (const std::string& name : dir.List("FS"))
    if (name != "FILL") text += name + " " + std::to_string(dir.ReadFile("FS/" + name).size()) + "\n";
  return text;
}

// The disk fills at moments the test moves by a filler file of a random
// size: an add with several threads fails where one thread fails, keeps the
// old archive and leaves nothing; an extraction with several threads, whose
// workers restore entries ahead into scratch files of their own, names the
// same whole files as one thread before it fails the same way, and leaves
// no scratch file.
TEST_F(DiskFullTest, OnSeveralThreadsWhereOneThreadFails) {
  std::vector<std::string> names;
  for (int i = 0; i < 12; ++i) {
    std::string name = "F" + std::to_string(i) + (i % 3 ? ".BIN" : ".TXT");
    Dir().WriteFile(name, i % 3 ? Noise(24000 + 3000 * size_t(i), 40 + i) : Text(60000));
    names.push_back(name);
  }
  std::vector<std::string> add = {"a", "ARC"};
  add.insert(add.end(), names.begin(), names.end());
  Kelvo(add);
  Dir().WriteFile("OLD.TXT", "old");
  Kelvo({"a", "OLD", "OLD.TXT"});
  const std::string old = Dir().ReadFile("OLD.KLV");
  KELVO_REQUIRE_DISK(512);
  const unsigned seed = std::random_device()();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  std::vector<std::string> addToOld = {"a", "FS\\OLD"};
  addToOld.insert(addToOld.end(), names.begin(), names.end());
  int fullDisks = 0;
  for (int round = 0; round < 6; ++round) {
    const size_t fill = std::uniform_int_distribution<size_t>(40000, 480000)(rng);
    SCOPED_TRACE("filler of " + std::to_string(fill) + " bytes");
    std::string oneAdd, oneExtract;
    for (int threads : {1, 3, 16}) {
      SCOPED_TRACE(std::to_string(threads) + " threads");
      for (const std::string& name : Dir().List("FS")) std::filesystem::remove(Dir().PathOf("FS/" + name));
      Dir().WriteFile("FS/FILL", std::string(fill, 'f'));
      Dir().WriteFile("FS/OLD.KLV", old);
      e2e::RunResult added = KelvoOnThreads(threads, addToOld, Dir().Path());
      if (added.status != 0) {
        ExpectFullDisk(added);
        EXPECT_EQ(Dir().ReadFile("FS/OLD.KLV"), old);
        if (threads == 1) ++fullDisks;
      }
      EXPECT_TRUE(NoLeftovers());
      const std::string addOutcome = Outcome(added, Dir());
      if (threads == 1) oneAdd = addOutcome;
      EXPECT_EQ(addOutcome, oneAdd);

      std::filesystem::remove(Dir().PathOf("FS/OLD.KLV"));
      e2e::RunResult extracted = KelvoOnThreads(threads, {"e", "..\\ARC"}, Dir().PathOf("FS"));
      if (extracted.status != 0) ExpectFullDisk(extracted);
      for (const std::string& name : Dir().List("FS")) {
        if (name == "FILL") continue;
        EXPECT_EQ(Dir().ReadFile("FS/" + name), Dir().ReadFile(name)) << name;
      }
      EXPECT_TRUE(NoLeftovers());
      const std::string extractOutcome = Outcome(extracted, Dir());
      if (threads == 1) oneExtract = extractOutcome;
      EXPECT_EQ(extractOutcome, oneExtract);
    }
  }
  EXPECT_GE(fullDisks, 1) << "the disk never filled";
}

// One large entry, which several threads decode block by block: the disk
// fills inside it, at a moment moved by a filler file, and the run ends as
// on one thread, with no scratch file and nothing under the entry's name.
TEST_F(DiskFullTest, InsideALargeEntryDecodedBlockByBlock) {
  std::string big;
  for (uint32_t i = 0; big.size() < 900000; ++i) big += i % 2 ? Noise(20000, 60 + i) : Text(20000);
  Dir().WriteFile("BIG.DAT", big);
  Kelvo({"a", "ARC", "BIG.DAT"});
  ASSERT_GE(Dir().ReadFile("ARC.KLV").size(), size_t(400000));
  KELVO_REQUIRE_DISK(512);
  for (size_t fill : {0, 150000, 380000}) {
    SCOPED_TRACE("filler of " + std::to_string(fill) + " bytes");
    std::string one;
    for (int threads : {1, 3, 16}) {
      SCOPED_TRACE(std::to_string(threads) + " threads");
      for (const std::string& name : Dir().List("FS")) std::filesystem::remove(Dir().PathOf("FS/" + name));
      Dir().WriteFile("FS/FILL", std::string(fill, 'f'));
      e2e::RunResult extracted = KelvoOnThreads(threads, {"e", "..\\ARC"}, Dir().PathOf("FS"));
      ExpectFullDisk(extracted);
      EXPECT_TRUE(NoLeftovers());
      const std::string outcome = Outcome(extracted, Dir());
      if (threads == 1) one = outcome;
      EXPECT_EQ(outcome, one);
    }
  }
}

// The self-extractor reports a full disk as its run-time error 187 (or 101),
// and the self-extracting archive ends with that status.
TEST_F(DiskFullTest, WhileSelfExtracting) {
  Dir().WriteFile("A.TXT", "small file");
  Dir().WriteFile("BIG.BIN", Noise(200000, 12));
  Kelvo({"s", "ARC", "A.TXT", "BIG.BIN"});
  if (Dir().ReadFile("ARC.EXE").rfind("MZ", 0) != 0)
    GTEST_SKIP() << "this build writes no self-extractor stub";
  KELVO_REQUIRE_DISK(64);
  e2e::RunResult r = Checked(Run("/bin/sh", {.args = {Dir().PathOf("ARC.EXE"), "x"},
                                             .cwd = Dir().PathOf("FS")}),
                             std::nullopt);
  EXPECT_THAT(r.out, HasSubstr("Run-Time error # " + std::to_string(r.status) + ".\n"));
  EXPECT_THAT(r.status, AnyOf(187, 101)) << r.out;
  EXPECT_EQ(Dir().List("FS"), std::vector<std::string>{"A.TXT"});
  EXPECT_TRUE(NoLeftovers());
}

}  // namespace
}  // namespace kelvo::hardening
