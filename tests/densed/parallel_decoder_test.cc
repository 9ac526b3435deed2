// The block-parallel decoder against the one-thread decoder: the same
// bytes through the same writes, the same check value, progress and result,
// and the same WorkBuffer left for the next entry, for entries of every
// shape, several numbers of workers and runners of several shapes; damaged
// entries; stream failures; the history one entry leaves to the next.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <random>
#include <string>
#include <thread>

#include "densed/bit_stream.h"
#include "densed/block_check.h"
#include "densed/densed.h"
#include "densed/memory_entry.h"
#include "densed/parallel_decoder.h"
#include "densed/pool_runner.h"
#include "densed/text_reduction.h"
#include "grouped_match.h"
#include "shaped_data.h"
#include "test_data.h"

namespace kelvo {
namespace {

using Bytes = std::vector<uint8_t>;

// Streams over entry data that log every call: the reads apart from the
// writes and progress, since the blocks are read ahead of the writes. The
// n-th read (length word or code) or the n-th write can be made to fail;
// any call after a failure is noted.
class LoggingStreams final : public DensedStreams {
 public:
  explicit LoggingStreams(const Bytes& entry) : entry_(entry) {}

  StreamStatus ReadLengthWord(uint8_t* word) override {
    std::memcpy(word, entry_.data() + position_, 2);
    position_ += 2;
    return Log(reads, "word " + std::to_string(word[0] | word[1] << 8), "read");
  }
  StreamStatus ReadCode(uint8_t* buffer, size_t n, size_t& got) override {
    got = std::min(n, entry_.size() - position_);
    std::memcpy(buffer, entry_.data() + position_, got);
    position_ += got;
    return Log(reads, "code " + std::to_string(n) + " got " + std::to_string(got), "read");
  }
  StreamStatus WriteOutput(const uint8_t* buffer, size_t n, uint16_t& check) override {
    output.insert(output.end(), buffer, buffer + n);
    check = uint16_t(check + BlockCheck(buffer, n));
    return Log(writes, "write " + std::to_string(n), "write");
  }
  StreamStatus WriteSummedOutput(const uint8_t* buffer, size_t n, uint16_t blockCheck,
                                 uint16_t& check) override {
    output.insert(output.end(), buffer, buffer + n);
    // A sum of 0 is one the decoder adds to check itself later; the one-
    // thread decoder does so for blocks it sums a few at a time.
    if (blockCheck != 0 && blockCheck != BlockCheck(buffer, n)) wrongSum = true;
    check = uint16_t(check + blockCheck);
    return Log(writes, "summed " + std::to_string(n), "write");
  }
  StreamStatus ReadSource(uint8_t*, size_t, size_t&, uint16_t&) override {
    return StreamStatus::Failed;
  }
  StreamStatus UnreadSourceByte() override { return StreamStatus::Failed; }
  StreamStatus WriteLengthWord(const uint8_t*) override { return StreamStatus::Failed; }
  StreamStatus WriteCode(uint8_t*, size_t) override { return StreamStatus::Failed; }
  uint16_t Check(const uint8_t* buffer, size_t n) override { return BlockCheck(buffer, n); }
  void ProgressStart(int32_t size) override {
    Log(writes, "start " + std::to_string(size), "start");
  }
  void ProgressShow(double fraction) override {
    // Every bit of the fraction.
    char exact[40];
    std::snprintf(exact, sizeof exact, "%a", fraction);
    Log(writes, std::string("show ") + exact, "show");
  }

  // The failCount-th call (from 1) of the kind fails.
  void FailAt(const std::string& kind, int failCount) {
    failKind_ = kind;
    failCount_ = failCount;
  }

  Bytes output;
  std::vector<std::string> reads, writes;
  bool calledAfterFailure = false;
  bool wrongSum = false;  // a summed write whose sum is not its bytes' sum

 private:
  StreamStatus Log(std::vector<std::string>& log, std::string entry, const std::string& kind) {
    if (failed_) calledAfterFailure = true;
    log.push_back(std::move(entry));
    if (kind == failKind_ && --failCount_ == 0) {
      failed_ = true;
      return StreamStatus::Failed;
    }
    return StreamStatus::Ok;
  }
  const Bytes& entry_;
  size_t position_ = 0;
  std::string failKind_;
  int failCount_ = 0;
  bool failed_ = false;
};

struct Entry {
  std::string name;
  Bytes data;  // the PackedBlocks
  bool isText;
  size_t packedSize = 0;  // the entry's packed size, when not data.size()
};

uint32_t PackedSize(const Entry& entry) {
  return uint32_t(entry.packedSize != 0 ? entry.packedSize : entry.data.size());
}

struct Decoded {
  CodecResult result;
  uint16_t check;
  ParallelDecodeStats stats;
};

Decoded RunPlain(DensedDecoder& decoder, LoggingStreams& streams, const Entry& entry) {
  Decoded d{CodecResult::Done, CheckStart, {}};
  d.result = decoder.Decode(streams, PackedSize(entry), d.check, entry.isText);
  return d;
}

Decoded RunParallel(DensedParallelDecoder& decoder, DensedTaskRunner& runner,
                    LoggingStreams& streams, const Entry& entry) {
  Decoded d{CodecResult::Done, CheckStart, {}};
  d.result = decoder.Decode(streams, runner, PackedSize(entry), d.check, entry.isText,
                            &d.stats);
  return d;
}

// What an entry leaves for the next: the WorkBuffer's history half, block
// half and the zeroed room past them.
Bytes LeftState(const uint8_t* work) { return Bytes(work, work + WorkBufferSize + 64); }

Entry Encode(const std::string& name, const Bytes& bytes) {
  EncodedEntry e = EncodeDensedEntry(bytes.data(), bytes.size());
  EXPECT_EQ(e.result, CodecResult::Done);
  return {name, e.data, e.isText, 0};
}

std::vector<Entry> Entries() {
  std::vector<Entry> entries;
  entries.push_back(Encode("empty", {}));
  entries.push_back(Encode("one byte", {42}));
  entries.push_back(Encode("one full block", test::RandomBytes(BlockSize, 1)));
  entries.push_back(Encode("random", test::RandomBytes(5 * BlockSize + 77, 3)));
  entries.push_back(Encode("crlf text", test::TextBytes(9 * BlockSize + 333, 5, true)));
  entries.push_back(Encode("short crlf text", test::TextBytes(3000, 15, true)));
  entries.push_back(Encode("lf text", test::TextBytes(3 * BlockSize, 6, false)));
  entries.push_back(Encode("structured", test::Structured(6 * BlockSize + 5, 7)));
  entries.push_back(Encode("machine code", test::CodeLike(12 * BlockSize + 4321, 8)));
  entries.push_back(Encode("bitmap", test::ImageLike(6 * BlockSize + 17, 9)));
  entries.push_back(Encode("one byte value", Bytes(11 * BlockSize + 9, 0x41)));
  {
    Bytes runs = test::RandomBytes(500, 11, 8);
    for (unsigned len : {4095u, 9000u, 32752u, 40000u, 70000u}) {
      runs.insert(runs.end(), len, uint8_t(len % 2 ? 0 : 0x33));
      Bytes piece = test::RandomBytes(7, len, 4);
      runs.insert(runs.end(), piece.begin(), piece.end());
    }
    entries.push_back(Encode("runs", runs));
  }
  {
    // Text and binary blocks by turns in one text entry.
    Bytes mixed = test::TextBytes(2 * BlockSize, 40, true);
    Bytes code = test::CodeLike(BlockSize + 500, 41);
    mixed.insert(mixed.end(), code.begin(), code.end());
    Bytes text = test::TextBytes(2 * BlockSize + 100, 42, true);
    mixed.insert(mixed.end(), text.begin(), text.end());
    entries.push_back(Encode("text and binary blocks", mixed));
  }
  {
    Bytes large;
    for (uint32_t k = 0; large.size() < (2u << 20); ++k) {
      Bytes piece;
      switch (k % 4) {
        case 0: piece = test::TextBytes(300000, 50 + k, true); break;
        case 1: piece = test::CodeLike(250000, 50 + k); break;
        case 2: piece = test::ImageLike(200000, 50 + k); break;
        default: piece = test::RandomBytes(150000, 50 + k); break;
      }
      large.insert(large.end(), piece.begin(), piece.end());
    }
    entries.push_back(Encode("two MB", large));
  }
  // Blocks of many bits a byte, which the one-thread decoder decodes in
  // pairs, alone and between blocks it does not pair (stored ones, and
  // ones of few bits a byte).
  entries.push_back(Encode("dense", test::RandomBytes(9 * BlockSize + 55, 13, 40)));
  {
    Bytes mixed;
    for (uint32_t k = 0; k < 9; ++k) {
      Bytes piece = k % 3 == 0   ? test::RandomBytes(BlockSize + 1000 * k, 60 + k, 48)
                    : k % 3 == 1 ? test::RandomBytes(BlockSize / 2, 60 + k)
                                 : test::CodeLike(2 * BlockSize, 60 + k);
      mixed.insert(mixed.end(), piece.begin(), piece.end());
    }
    entries.push_back(Encode("dense, stored and sparse blocks", mixed));
  }
  return entries;
}

const std::vector<Entry>& CachedEntries() {
  static const std::vector<Entry> entries = Entries();
  return entries;
}

// Decodes the entries one after the other with a one-thread decoder and a
// parallel one, each keeping its WorkBuffer from entry to entry, and
// compares everything the two give.
void ExpectSameAsPlain(const std::vector<Entry>& entries, unsigned workers,
                       DensedTaskRunner& runner) {
  DensedDecoder plain;
  DensedParallelDecoder parallel(workers);
  for (const Entry& entry : entries) {
    SCOPED_TRACE(entry.name);
    LoggingStreams expected(entry.data), streams(entry.data);
    Decoded p = RunPlain(plain, expected, entry);
    Decoded d = RunParallel(parallel, runner, streams, entry);
    EXPECT_EQ(d.result, p.result);
    EXPECT_EQ(d.check, p.check);
    ASSERT_EQ(streams.output.size(), expected.output.size());
    EXPECT_TRUE(streams.output == expected.output);
    if (p.result == CodecResult::Done) {
      EXPECT_EQ(streams.reads, expected.reads);
    } else {
      // Blocks past a damaged one may have been read ahead.
      ASSERT_GE(streams.reads.size(), expected.reads.size());
      EXPECT_TRUE(std::equal(expected.reads.begin(), expected.reads.end(), streams.reads.begin()));
    }
    EXPECT_EQ(streams.writes, expected.writes);
    EXPECT_FALSE(streams.wrongSum);
    EXPECT_TRUE(LeftState(parallel.WorkBuffer()) == LeftState(plain.WorkBuffer()));
    EXPECT_EQ(d.stats.plainPath, workers == 1);
  }
}

TEST(ParallelDecoder, OutputCallsAndResultsEqualTheOneThreadDecoder) {
  for (unsigned workers : {1u, 2u, 3u, 16u}) {
    SCOPED_TRACE(workers);
    PoolRunner runner(workers);
    ExpectSameAsPlain(CachedEntries(), workers, runner);
  }
}

// A runner that runs each task before handing back, and runners with fewer
// threads than the decoder has workers: the decoder holds nothing a task
// needs while it hands one over, and never waits for two tasks at once.
TEST(ParallelDecoder, RunnersOfOtherShapes) {
  std::vector<Entry> entries = {CachedEntries()[8], CachedEntries()[4]};
  InlineRunner inlineRunner;
  PoolRunner oneThread(1), twoThreads(2);
  for (DensedTaskRunner* runner :
       std::initializer_list<DensedTaskRunner*>{&inlineRunner, &oneThread, &twoThreads}) {
    ExpectSameAsPlain(entries, 5, *runner);
  }
}

// A StoredBlock holding bytes.
void AppendStored(Bytes& entry, const Bytes& bytes) {
  unsigned word = unsigned(bytes.size() + 2);
  entry.push_back(uint8_t(word));
  entry.push_back(uint8_t(word >> 8));
  entry.push_back(0);
  entry.push_back(0);
  entry.insert(entry.end(), bytes.begin(), bytes.end());
}

// A GroupedBlock of one match of length 3 at distance (24577..32768).
void AppendMatchBlock(Bytes& entry, unsigned distance) {
  Bytes code(64, 0);
  BitWriter out(code.data());
  test::PutGroupedMatch(
      [&](unsigned value, unsigned n) {
        out.Put(value, n);
        out.Flush();
      },
      29, distance - 24577, 13);
  size_t size = out.Finish();
  entry.push_back(uint8_t(size));
  entry.push_back(uint8_t(size >> 8));
  entry.insert(entry.end(), code.begin(), code.begin() + long(size));
}

Bytes Pattern(size_t n, unsigned seed) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = uint8_t((i * (7 + 2 * seed) + i / 253 + seed * 31) % 251);
  return b;
}

// A block reaching past a short block into the tail the block before left,
// within an entry and from an entry's first block into what the entry
// before left; a first block reaching into the sevens, and one byte past
// them.
TEST(ParallelDecoder, HistoryWithinAndAcrossEntries) {
  std::vector<Entry> entries;
  for (unsigned full : {1u, 7u, 9u}) {
    Entry e{"short block after " + std::to_string(full), {}, false, 0};
    for (unsigned k = 0; k < full; ++k) AppendStored(e.data, Pattern(BlockSize, k));
    AppendStored(e.data, Pattern(100, 99));
    AppendMatchBlock(e.data, BlockSize - 200);
    entries.push_back(e);
  }
  for (unsigned blocks : {1u, 3u, 10u}) {
    Entry before{"full blocks " + std::to_string(blocks), {}, false, 0};
    for (unsigned k = 0; k < blocks; ++k) AppendStored(before.data, Pattern(BlockSize, k + 1));
    entries.push_back(before);
    Entry after{"a short first block after " + std::to_string(blocks), {}, false, 0};
    AppendStored(after.data, Pattern(100, 5));
    AppendMatchBlock(after.data, BlockSize - 200);
    entries.push_back(after);
    Entry text = after;
    text.name = "the same in a text entry";
    text.isText = true;
    entries.push_back(text);
  }
  {
    // Short blocks with symbols one after the other, each read ahead while
    // the one before is decoded, each reaching into the tail its region
    // kept from the region before, and the same from an entry's first
    // block on, the first reaching into the sevens.
    Entry pairs{"short blocks after full ones", {}, false, 0};
    for (unsigned k = 0; k < 2; ++k) AppendStored(pairs.data, Pattern(BlockSize, k + 3));
    for (unsigned distance : {30000u, 32752u, 25000u, 32000u, 28000u, 32700u})
      AppendMatchBlock(pairs.data, distance);
    entries.push_back(pairs);
    Entry first{"short blocks first", {}, false, 0};
    for (unsigned distance : {32752u, 30000u, 26000u, 32752u, 24577u})
      AppendMatchBlock(first.data, distance);
    for (unsigned k = 0; k < 2; ++k) AppendStored(first.data, Pattern(BlockSize, k + 5));
    AppendMatchBlock(first.data, 31000u);
    entries.push_back(first);
  }
  for (unsigned distance : {32752u, 28657u, 28656u, 32753u}) {
    Entry e{"first block at " + std::to_string(distance), {}, false, 0};
    AppendMatchBlock(e.data, distance);
    AppendStored(e.data, Pattern(5000, 3));
    entries.push_back(e);
  }
  for (unsigned workers : {2u, 3u}) {
    SCOPED_TRACE(workers);
    PoolRunner runner(workers);
    ExpectSameAsPlain(entries, workers, runner);
  }
}

// Empty blocks between full ones, each keeping the whole block before it in
// its place: the check value is the sum of every block's check, whichever
// blocks wait for their sums (judged against the blocks' own checks), and a
// match after them reaches into the last full block.
TEST(ParallelDecoder, EmptyBlocksBetweenFullOnes) {
  for (unsigned empty : {1u, 5u, 9u}) {
    SCOPED_TRACE(empty);
    Entry e{"empty blocks", {}, false, 0};
    uint16_t expected = CheckStart;
    auto full = [&](unsigned seed) {
      Bytes block = Pattern(BlockSize, seed);
      AppendStored(e.data, block);
      expected = uint16_t(expected + BlockCheck(block.data(), block.size()));
    };
    for (unsigned k = 0; k < 3; ++k) full(k + 7);
    for (unsigned k = 0; k < empty; ++k) AppendStored(e.data, {});
    AppendMatchBlock(e.data, 30000u);
    for (unsigned k = 0; k < 6; ++k) full(k + 11);
    // The match block's three bytes, from 30000 bytes back in the third block.
    const Bytes third = Pattern(BlockSize, 9);
    const Bytes match(third.end() - 30000, third.end() - 30000 + 3);
    expected = uint16_t(expected + BlockCheck(match.data(), match.size()));
    // The one-thread decoder too: its blocks waiting to be summed a few at
    // a time must not be written over while empty blocks pass.
    for (bool onWorkers : {true, false}) {
      SCOPED_TRACE(onWorkers ? "parallel" : "one thread");
      LoggingStreams streams(e.data);
      PoolRunner runner(3);
      DensedParallelDecoder parallel(3);
      DensedDecoder plain;
      Decoded d = onWorkers ? RunParallel(parallel, runner, streams, e) : RunPlain(plain, streams, e);
      ASSERT_EQ(d.result, CodecResult::Done);
      EXPECT_EQ(d.check, expected);
      EXPECT_FALSE(streams.wrongSum);
      ASSERT_EQ(streams.output.size(), 9 * size_t(BlockSize) + 3);
      EXPECT_TRUE(std::equal(match.begin(), match.end(), streams.output.begin() + 3 * BlockSize));
    }
  }
}

// Entries damaged at several blocks in several ways: bytes changed in a
// block's header or code, a length word past the end, the data cut short.
// Each decodes as the one-thread decoder decodes it; among them are
// damaged blocks and bad code-length codes.
TEST(ParallelDecoder, DamagedEntriesStopWhereTheOneThreadDecoderStops) {
  const Entry& source = CachedEntries()[8];  // machine code, 13 blocks
  const Entry& text = CachedEntries()[4];    // crlf text, 10 blocks
  const Entry& dense = CachedEntries()[14];  // 10 blocks decoded in pairs
  std::vector<Entry> entries;
  std::mt19937 rng(77);
  for (const Entry* base : {&source, &text, &dense}) {
    // The block starts.
    std::vector<size_t> starts;
    for (size_t at = 0; at < base->data.size();) {
      starts.push_back(at);
      at += 2 + ((base->data[at] | base->data[at + 1] << 8) & CodeLengthMask);
    }
    for (size_t b : {size_t(0), size_t(1), size_t(5), starts.size() - 1}) {
      for (unsigned k = 0; k < 6; ++k) {
        Entry e = *base;
        // The header's first bytes, then further into the code.
        size_t end = b + 1 < starts.size() ? starts[b + 1] : base->data.size();
        size_t at = starts[b] + 2 + (k < 3 ? k : rng() % (end - starts[b] - 2));
        e.data[at] ^= uint8_t(1 + rng() % 255);
        e.name = base->name + " block " + std::to_string(b) + " byte " + std::to_string(at);
        entries.push_back(e);
      }
      // The data ends in the middle of the block's code.
      Entry cut = *base;
      cut.packedSize = cut.data.size();
      cut.data.resize(starts[b] + 2 + ((cut.data[starts[b]] | cut.data[starts[b] + 1] << 8) & CodeLengthMask) / 2);
      cut.name = base->name + " cut in block " + std::to_string(b);
      entries.push_back(cut);
      Entry past = *base;
      past.data[starts[b] + 1] = 0x7F;
      past.name = base->name + " length word past the end at " + std::to_string(b);
      entries.push_back(past);
    }
    Entry odd = *base;
    odd.data.push_back(0);
    odd.name = base->name + " with one byte more";
    entries.push_back(odd);
  }
  {
    // A text block whose CRs back would make it longer than a block, after
    // a good one.
    Entry grows{"a text block growing past a block", {}, true, 0};
    AppendStored(grows.data, Bytes(5000, 'a'));
    Bytes feeds(BlockSize, LineFeed);
    for (size_t k = 0; k < feeds.size(); k += 3) feeds[k] = 'b';
    AppendStored(grows.data, feeds);
    for (size_t at : {size_t(0), size_t(5004)}) grows.data[at + 1] |= TextBlockFlag >> 8;
    entries.push_back(grows);
  }
  // The results met, over all the entries, on one decoder that goes on.
  DensedDecoder plain;
  unsigned damaged = 0, badCodes = 0;
  for (const Entry& entry : entries) {
    LoggingStreams streams(entry.data);
    Decoded p = RunPlain(plain, streams, entry);
    damaged += p.result == CodecResult::Damaged;
    badCodes += p.result == CodecResult::BadCodeLengthCode;
  }
  EXPECT_GT(damaged, 10u);
  EXPECT_GT(badCodes, 0u);
  for (unsigned workers : {2u, 16u}) {
    SCOPED_TRACE(workers);
    PoolRunner runner(workers);
    ExpectSameAsPlain(entries, workers, runner);
  }
}

// A read or a write that fails, at each of the first calls of its kind:
// StreamFailed at once, no call after it, and what was done up to it is
// what the one-thread decoder did (the blocks read ahead are not written).
TEST(ParallelDecoder, StreamFailuresStopAtOnce) {
  for (const Entry* entry : {&CachedEntries()[8], &CachedEntries()[4], &CachedEntries()[14]}) {
    SCOPED_TRACE(entry->name);
    for (const std::string kind : {"read", "write"}) {
      for (int at = 1; at <= 8; ++at) {
        SCOPED_TRACE(kind + " " + std::to_string(at));
        for (unsigned workers : {2u, 16u}) {
          SCOPED_TRACE(workers);
          DensedDecoder plain;
          DensedParallelDecoder parallel(workers);
          PoolRunner runner(workers);
          LoggingStreams expected(entry->data), streams(entry->data);
          expected.FailAt(kind, at);
          streams.FailAt(kind, at);
          Decoded p = RunPlain(plain, expected, *entry);
          Decoded d = RunParallel(parallel, runner, streams, *entry);
          ASSERT_EQ(p.result, CodecResult::StreamFailed);
          EXPECT_EQ(d.result, CodecResult::StreamFailed);
          EXPECT_FALSE(expected.calledAfterFailure);
          EXPECT_FALSE(streams.calledAfterFailure);
          if (kind == "read") {
            // The same reads; of the writes, those before the failing read.
            EXPECT_EQ(streams.reads, expected.reads);
            ASSERT_LE(streams.writes.size(), expected.writes.size());
            EXPECT_TRUE(std::equal(streams.writes.begin(), streams.writes.end(),
                                   expected.writes.begin()));
            EXPECT_TRUE(std::equal(streams.output.begin(), streams.output.end(),
                                   expected.output.begin()));
          } else {
            // The same writes; the reads go on ahead of them. The blocks
            // restored ahead of a failed write leave no trace.
            EXPECT_EQ(streams.writes, expected.writes);
            EXPECT_TRUE(LeftState(parallel.WorkBuffer()) == LeftState(plain.WorkBuffer()));
            EXPECT_TRUE(streams.output == expected.output);
            ASSERT_GE(streams.reads.size(), expected.reads.size());
            EXPECT_TRUE(std::equal(expected.reads.begin(), expected.reads.end(),
                                   streams.reads.begin()));
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace kelvo
