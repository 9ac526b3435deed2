// Reading ahead on worker threads gives what the reader gives alone: for 1,
// 3 and 16 workers the same results, the same progress heard (on the
// program's thread only) and the same files as with none, in test and in
// extract mode, with entries passed over, entries that wait for a
// directory, damaged data, entries that reach into what the entry before
// left in the decoder, and one large entry; a disk that fills midway ends
// the walk at the same entry; a break ends it at the same call.
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/dos.h"
#include "tests/api/api_fixture.h"
#include "tests/parallel/reaching_archive.h"

namespace kelvo::api_test {
namespace {

using api::Prospect;
using api::ReadAhead;
using api::Status;

// The files the reader makes, in memory, on a disk of `room` bytes.
struct MemoryDisk {
  std::mutex lock;
  size_t room = SIZE_MAX;
  size_t used = 0;
  int made = 0;
  int discarded = 0;
};

class MemoryFile final : public api::FileSink {
 public:
  explicit MemoryFile(MemoryDisk& disk) : disk_(disk) {}
  bool Write(const uint8_t* data, size_t size) override {
    std::lock_guard<std::mutex> hold(disk_.lock);
    if (disk_.used + size > disk_.room) {
      full_ = true;
      return false;
    }
    disk_.used += size;
    bytes.insert(bytes.end(), data, data + size);
    return true;
  }
  bool Full() const override { return full_; }
  void Stamp(uint32_t dosTime, uint8_t attributes) override {
    stamp = std::to_string(dosTime) + "/" + std::to_string(attributes);
  }
  void Discard() override {
    std::lock_guard<std::mutex> hold(disk_.lock);
    disk_.used -= bytes.size();
    ++disk_.discarded;
  }

  Bytes bytes;
  std::string stamp;

 private:
  MemoryDisk& disk_;
  bool full_ = false;
};

class MemoryMaker final : public api::ScratchMaker {
 public:
  explicit MemoryMaker(MemoryDisk& disk) : disk_(disk) {}
  std::unique_ptr<api::FileSink> Make(const api::Entry&) override {
    std::lock_guard<std::mutex> hold(disk_.lock);
    ++disk_.made;
    return std::make_unique<MemoryFile>(disk_);
  }

 private:
  MemoryDisk& disk_;
};

// What the observer hears, and whether it was ever called off the thread
// that walks the archive. The moment the work began differs run by run and
// is not kept.
class Heard final : public api::Observer {
 public:
  std::vector<std::string> events;
  bool offThread = false;
  // Called at the n-th entry's verdict (1 for the first).
  std::function<void(int)> atVerdict;

  void ReadingStarted(const api::Entry& entry) override { Keep("reading " + entry.name.bytes); }
  void EntryRead(const api::Entry& entry, api::Outcome outcome) override {
    Keep("read " + entry.name.bytes + " " + api::OutcomeName(outcome));
    if (atVerdict) atVerdict(++verdicts_);
  }
  void ProgressStarted(uint32_t size) override { Keep("started " + std::to_string(size)); }
  void Progress(double fraction) override {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", fraction);
    Keep(text);
  }
  void WorkBeganAt(uint32_t) override { Keep("began"); }

 private:
  void Keep(std::string event) {
    if (std::this_thread::get_id() != walker_) offThread = true;
    events.push_back(std::move(event));
  }
  const std::thread::id walker_ = std::this_thread::get_id();
  int verdicts_ = 0;
};

// One walk of an archive and what came of it.
struct Walk {
  std::vector<std::string> results;  // one line per entry taken
  std::vector<std::string> events;
  bool offThread = false;
  int leftOver = 0;  // files made and neither handed over nor discarded
};

struct WalkSetup {
  ReadAhead::Mode mode = ReadAhead::Mode::Test;
  std::string password = {};
  // Entries of these names are passed over; the prospect says InItsTurn for
  // the ones in `inTurn`, AfterDirectories for those in `later`.
  std::vector<std::string> passed = {}, inTurn = {}, later = {};
  size_t room = SIZE_MAX;
  int breakAtVerdict = 0;
};

bool In(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

Walk WalkArchive(const std::string& path, int workers, const WalkSetup& setup) {
  MemoryDisk disk;
  disk.room = setup.room;
  MemoryMaker maker(disk);
  Walk walk;
  int handed = 0;
  {
    api::ReadOptions options;
    if (!setup.password.empty()) options.password = setup.password;
    options.ahead.workers = workers;
    options.ahead.mode = setup.mode;
    options.ahead.scratch = &maker;
    options.ahead.prospect = [&setup](const api::Entry& e) {
      if (In(setup.inTurn, e.name.bytes)) return Prospect::InItsTurn;
      if (In(setup.later, e.name.bytes)) return Prospect::AfterDirectories;
      return Prospect::Now;
    };
    api::Reader reader;
    Heard heard;
    if (setup.breakAtVerdict > 0)
      heard.atVerdict = [&setup](int n) {
        if (n == setup.breakAtVerdict) raise(SIGINT);
      };
    EXPECT_EQ(reader.Open(path, options), Status::Ok);
    reader.SetObserver(&heard);
    api::Entry entry;
    Status status;
    int taken = 0;
    while ((status = reader.Next(entry)) == Status::Ok) {
      if (In(setup.passed, entry.name.bytes)) continue;
      // The directory some entries wait for is made halfway.
      if (++taken == 4) reader.DirectoriesMade();
      api::EntryResult r;
      std::string file;
      if (setup.mode == ReadAhead::Mode::Test) {
        r = reader.Test(entry);
      } else {
        std::unique_ptr<api::FileSink> out;
        r = reader.Extract(entry, out);
        if (out) {
          ++handed;
          auto* made = static_cast<MemoryFile*>(out.get());
          file = " " + std::to_string(made->bytes.size()) + " bytes #" +
                 std::to_string(std::hash<std::string>{}(Text(made->bytes)));
          // A worker stamps only a whole entry's file, with the entry's
          // date, time and attributes.
          const std::string stamp =
              std::to_string(entry.dosTime) + "/" + std::to_string(entry.attributes);
          if (!made->stamp.empty() && (!r.good() || made->stamp != stamp))
            file += " stamped " + made->stamp;
        }
      }
      walk.results.push_back(entry.name.bytes + " " + std::to_string(int(r.status)) + " " +
                             api::OutcomeName(r.outcome) + (r.checkAgrees ? " agrees" : "") +
                             file);
      if (r.status != Status::Ok) break;
    }
    walk.results.push_back("end " + std::to_string(int(status)));
    reader.SetObserver(nullptr);
    reader.Close();
    walk.events = heard.events;
    walk.offThread = heard.offThread;
  }
  walk.leftOver = disk.made - handed - disk.discarded;
  return walk;
}

class ReadAheadTest : public ApiTest {
 protected:
  // Every walk with workers is the walk without.
  void ExpectSameWalks(const std::string& path, const WalkSetup& setup) {
    const Walk alone = WalkArchive(path, 0, setup);
    ASSERT_GT(alone.results.size(), 1u);
    for (int workers : {1, 3, 16}) {
      SCOPED_TRACE(std::to_string(workers) + " workers");
      if (setup.breakAtVerdict > 0) dos::EnableBreak();
      const Walk ahead = WalkArchive(path, workers, setup);
      EXPECT_EQ(ahead.results, alone.results);
      EXPECT_EQ(ahead.events, alone.events);
      EXPECT_FALSE(ahead.offThread);
      EXPECT_EQ(ahead.leftOver, 0);
    }
  }
};

struct Case {
  const char* name;
  ReadAhead::Mode mode;
};

class EveryMode : public ReadAheadTest, public ::testing::WithParamInterface<Case> {};

TEST_P(EveryMode, TheTreeWithEntriesPassedAndWaiting) {
  Kelvo({"a", "/r", "ONE"});
  ExpectSameWalks(Path("ONE.KLV"),
                  {.mode = GetParam().mode, .passed = {"LF.TXT", "S61.BIN"},
                   .inTurn = {"NOISE.BIN"}, .later = {"SUB\\NOTE.TXT", "SUB\\DEEP\\RO.TXT"}});
}

TEST_P(EveryMode, ScrambledEntriesUnderTheRightAndTheWrongPassword) {
  Kelvo({"a", "/r", "/gKey", "GAR"});
  ExpectSameWalks(Path("GAR.KLV"), {.mode = GetParam().mode, .password = "key"});
  ExpectSameWalks(Path("GAR.KLV"), {.mode = GetParam().mode, .password = "other"});
}

TEST_P(EveryMode, DamagedData) {
  Kelvo({"a", "/r", "ONE"});
  Bytes bytes = ReadBytes("ONE.KLV");
  // Into the data of the first (largest) entry, and near the end.
  bytes[bytes.size() / 4] ^= 0x5A;
  bytes[bytes.size() - 700] ^= 0x33;
  Dir().WriteFile("BAD.KLV", Text(bytes));
  ExpectSameWalks(Path("BAD.KLV"), {.mode = GetParam().mode});
}

TEST_P(EveryMode, EntriesReachingIntoTheEntryBefore) {
  testing::Reaching reaching = testing::ReachingArchive();
  reaching.archive.WriteTo(Path("REACH.KLV"));
  ExpectSameWalks(Path("REACH.KLV"), {.mode = GetParam().mode});
}

TEST_P(EveryMode, OneLargeEntryDecodedBlockByBlock) {
  // Some 1.2 MB that pack to more than eight blocks.
  std::string large;
  uint32_t seed = 7;
  for (int i = 0; i < 1200000; ++i) {
    seed = seed * 1103515245 + 12345;
    large += char('a' + (seed >> 16) % 40);
  }
  Dir().WriteFile("LARGE.DAT", large);
  Kelvo({"a", "BIG", "LARGE.DAT"});
  ExpectSameWalks(Path("BIG.KLV"), {.mode = GetParam().mode});
}

TEST_P(EveryMode, ABreakEndsTheWalkAtTheSameCall) {
  Kelvo({"a", "/r", "ONE"});
  dos::InstallBreakHandlers();
  ExpectSameWalks(Path("ONE.KLV"), {.mode = GetParam().mode, .breakAtVerdict = 3});
  dos::EnableBreak();
}

INSTANTIATE_TEST_SUITE_P(Modes, EveryMode,
                         ::testing::Values(Case{"Test", ReadAhead::Mode::Test},
                                           Case{"Extract", ReadAhead::Mode::Extract}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReadAheadTest, ADiskThatFillsMidwayEndsTheWalkAtTheSameEntry) {
  Kelvo({"a", "/r", "ONE"});
  size_t total = 0;
  for (const TreeFile& f : TreeFiles()) total += f.contents.size();
  // Room for the first entry and a few after it.
  ExpectSameWalks(Path("ONE.KLV"), {.mode = ReadAhead::Mode::Extract,
                                    .room = TreeFiles()[0].contents.size() + total / 20});
}

}  // namespace
}  // namespace kelvo::api_test
