// The block-parallel encoder against the one-thread encoder: the same
// entry data byte for byte, the same stream calls in the same order, for
// inputs of every shape and several numbers of workers; the guesses at the
// model both right and wrong; stream failures and a source that ends early.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <random>
#include <string>
#include <cstdint>
#include <thread>

#include "densed/block_check.h"
#include "densed/densed.h"
#include "densed/parallel_encoder.h"
#include "densed/pool_runner.h"
#include "densed/text_reduction.h"
#include "shaped_data.h"
#include "test_data.h"

namespace kelvo {
namespace {

// Streams over a byte vector that log every call: the source side (reads,
// the unread byte, the checks of the cut) and the archive side (length
// words, code, progress) apart, since the source is read ahead of the
// code. One call of a kind can be made to fail; any call after a failure
// is logged as such.
class LoggingStreams final : public DensedStreams {
 public:
  LoggingStreams(const std::vector<uint8_t>& input, size_t sourceLimit)
      : input_(input), limit_(sourceLimit) {}

  StreamStatus ReadSource(uint8_t* buffer, size_t n, size_t& got, uint16_t& check) override {
    got = std::min(n, limit_ - position_);
    if (!pieces.empty() && reads_++ != 0) got = std::min(got, pieces[(reads_ - 2) % pieces.size()]);
    if (got != 0) std::memcpy(buffer, input_.data() + position_, got);
    position_ += got;
    if (got != 0) check = uint16_t(check + BlockCheck(buffer, got));
    return Log(source, "read " + std::to_string(n) + " got " + std::to_string(got), "read");
  }
  StreamStatus UnreadSourceByte() override {
    --position_;
    return Log(source, "unread", "unread");
  }
  StreamStatus WriteLengthWord(const uint8_t* word) override {
    output.insert(output.end(), word, word + 2);
    return Log(archive, "word " + std::to_string(word[0] | word[1] << 8), "word");
  }
  StreamStatus WriteCode(uint8_t* buffer, size_t n) override {
    output.insert(output.end(), buffer, buffer + n);
    return Log(archive, "code " + std::to_string(n), "code");
  }
  StreamStatus ReadLengthWord(uint8_t*) override { return StreamStatus::Failed; }
  StreamStatus ReadCode(uint8_t*, size_t, size_t&) override { return StreamStatus::Failed; }
  StreamStatus WriteOutput(const uint8_t*, size_t, uint16_t&) override {
    return StreamStatus::Failed;
  }
  uint16_t Check(const uint8_t* buffer, size_t n) override {
    Log(source, "check " + std::to_string(n), "check");
    return BlockCheck(buffer, n);
  }
  void ProgressStart(int32_t size) override {
    Log(archive, "start " + std::to_string(size), "start");
  }
  void ProgressShow(double fraction) override {
    Log(archive, "show " + std::to_string(fraction), "show");
  }

  // The failCount-th call (from 1) of the kind fails.
  void FailAt(const std::string& kind, int failCount) {
    failKind_ = kind;
    failCount_ = failCount;
  }

  // The most each read after the first gives, in turn (none when empty).
  std::vector<size_t> pieces;
  std::vector<uint8_t> output;
  std::vector<std::string> source, archive;
  bool calledAfterFailure = false;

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
  const std::vector<uint8_t>& input_;
  size_t limit_;
  size_t position_ = 0;
  size_t reads_ = 0;
  std::string failKind_;
  int failCount_ = 0;
  bool failed_ = false;
};

struct Coded {
  CodecResult result;
  uint16_t check;
  uint32_t packed;
  ParallelEncodeStats stats;
};

// Reads the first block as the entry writer does, then codes the entry
// claimed to be `size` bytes (the source may hold fewer) with the encoder
// of `workers` workers (0: the one-thread encoder itself).
Coded CodeEntry(LoggingStreams& streams, size_t size, unsigned workers, DensedTaskRunner* runner,
                DensedTaskRunner* maker = nullptr) {
  Coded coded{CodecResult::Done, CheckStart, 0, {}};
  DensedEncoder plain;
  DensedParallelEncoder parallel(workers == 0 ? 1 : workers, maker);
  uint8_t* half = workers == 0 ? plain.BlockHalf() : parallel.BlockHalf();
  size_t first = 0;
  streams.ReadSource(half, std::min<size_t>(size, BlockSize), first, coded.check);
  bool isText = IsTextFile(half, first);
  if (workers == 0)
    coded.result =
        plain.Encode(streams, uint32_t(size), uint16_t(first), coded.check, isText, coded.packed);
  else
    coded.result = parallel.Encode(streams, *runner, uint32_t(size), uint16_t(first), coded.check,
                                   isText, coded.packed, &coded.stats);
  return coded;
}

// CR LF text whose CR of a pair is the last byte of each of the first
// `cuts` full blocks: each of those blocks gives its CR to the next.
std::vector<uint8_t> CrsAtCuts(size_t cuts, uint32_t seed) {
  std::vector<uint8_t> text = test::TextBytes((cuts + 2) * BlockSize, seed, true);
  for (size_t b = 1; b <= cuts; ++b) {
    size_t cr = b * (BlockSize - 1);
    text[cr - 1] = 'x';
    text[cr] = CarriageReturn;
    text[cr + 1] = LineFeed;
    text[cr + 2] = 'x';
  }
  // Every LF after a CR, every CR before an LF.
  for (size_t k = 1; k + 1 < text.size(); ++k) {
    if (text[k] == LineFeed && text[k - 1] != CarriageReturn) text[k] = 'y';
    if (text[k] == CarriageReturn && text[k + 1] != LineFeed) text[k] = 'y';
  }
  return text;
}

struct Input {
  std::string name;
  std::vector<uint8_t> bytes;
};

std::vector<Input> Inputs() {
  std::vector<Input> inputs;
  inputs.push_back({"empty", {}});
  inputs.push_back({"one byte", {42}});
  inputs.push_back({"one full block", test::RandomBytes(BlockSize, 1)});
  inputs.push_back({"a block and a byte", test::RandomBytes(BlockSize + 1, 2, 4)});
  inputs.push_back({"random", test::RandomBytes(5 * BlockSize + 77, 3)});
  inputs.push_back({"small alphabet", test::RandomBytes(4 * BlockSize + 1000, 4, 5)});
  inputs.push_back({"crlf text", test::TextBytes(9 * BlockSize + 333, 5, true)});
  inputs.push_back({"lf text", test::TextBytes(3 * BlockSize, 6, false)});
  inputs.push_back({"structured", test::Structured(6 * BlockSize + 5, 7)});
  inputs.push_back({"machine code", test::CodeLike(8 * BlockSize + 4321, 8)});
  inputs.push_back({"bitmap", test::ImageLike(6 * BlockSize + 17, 9)});
  inputs.push_back({"one byte value", std::vector<uint8_t>(4 * BlockSize + 9, 0x41)});
  {
    // Zero-filled tables with a few entries.
    std::mt19937 rng(10);
    std::vector<uint8_t> table(5 * BlockSize + 3000, 0);
    for (size_t k = 0; k < table.size(); k += 1 + rng() % (rng() % 5 == 0 ? 5000 : 40))
      table[k] = uint8_t(1 + rng() % 3);
    inputs.push_back({"zero table", table});
  }
  {
    // Runs about the length whose match the binary parse does not insert,
    // some across block ends, and one as long as a block.
    std::vector<uint8_t> runs = test::RandomBytes(500, 11, 8);
    for (unsigned len : {4095u, 4096u, 4097u, 4098u, 9000u, 32752u, 4099u, 40000u, 4100u}) {
      runs.insert(runs.end(), len, uint8_t(len % 2 ? 0 : 0x33));
      std::vector<uint8_t> piece = test::RandomBytes(7, len, 4);
      runs.insert(runs.end(), piece.begin(), piece.end());
    }
    inputs.push_back({"runs about the skip length", runs});
  }
  {
    // Runs that cover the last bytes of a block and go on into the next,
    // and matches that end exactly at a block end.
    std::vector<uint8_t> cross = test::CodeLike(6 * BlockSize, 12);
    for (size_t b = 1; b < 6; ++b) {
      size_t end = b * BlockSize;
      if (b % 2)
        std::fill(cross.begin() + end - 9 - b, cross.begin() + end + 6, uint8_t(0x5A + b));
      else
        std::copy(cross.begin() + 1000, cross.begin() + 1400,
                  cross.end() - 400 - (6 - b) * BlockSize);
    }
    inputs.push_back({"runs and repeats across block ends", cross});
  }
  inputs.push_back({"crs at the cuts", CrsAtCuts(6, 20)});
  {
    // Text with binary blocks between: text and binary blocks alternate.
    std::vector<uint8_t> mixed = test::TextBytes(2 * BlockSize, 40, true);
    std::vector<uint8_t> code = test::CodeLike(BlockSize + 500, 41);
    mixed.insert(mixed.end(), code.begin(), code.end());
    std::vector<uint8_t> text = test::TextBytes(2 * BlockSize + 100, 42, true);
    mixed.insert(mixed.end(), text.begin(), text.end());
    inputs.push_back({"text and binary blocks", mixed});
  }
  {
    // Megabytes of everything above, one after the other.
    std::vector<uint8_t> large;
    for (uint32_t k = 0; large.size() < (2u << 20); ++k) {
      std::vector<uint8_t> piece;
      switch (k % 4) {
        case 0: piece = test::TextBytes(300000, 50 + k, true); break;
        case 1: piece = test::CodeLike(250000, 50 + k); break;
        case 2: piece = test::ImageLike(200000, 50 + k); break;
        default: piece = test::Structured(150000, 50 + k); break;
      }
      large.insert(large.end(), piece.begin(), piece.end());
    }
    inputs.push_back({"two MB", large});
  }
  return inputs;
}

TEST(ParallelEncoder, EntriesAndCallsEqualTheOneThreadEncoder) {
  uint32_t right = 0, wrong = 0;
  for (const Input& input : Inputs()) {
    SCOPED_TRACE(input.name);
    LoggingStreams expected(input.bytes, input.bytes.size());
    Coded plain = CodeEntry(expected, input.bytes.size(), 0, nullptr);
    ASSERT_EQ(plain.result, CodecResult::Done);
    for (unsigned workers : {1u, 2u, 3u, 16u}) {
      SCOPED_TRACE(workers);
      PoolRunner runner(workers);
      LoggingStreams streams(input.bytes, input.bytes.size());
      Coded coded = CodeEntry(streams, input.bytes.size(), workers, &runner);
      EXPECT_EQ(coded.result, CodecResult::Done);
      EXPECT_EQ(coded.check, plain.check);
      EXPECT_EQ(coded.packed, plain.packed);
      ASSERT_EQ(streams.output.size(), expected.output.size());
      EXPECT_TRUE(streams.output == expected.output);
      EXPECT_EQ(streams.source, expected.source);
      EXPECT_EQ(streams.archive, expected.archive);
      // One worker, or one block, is the one-thread encoder itself.
      EXPECT_EQ(coded.stats.plainPath, workers == 1 || input.bytes.size() <= BlockSize);
      if (!coded.stats.plainPath) {
        right += coded.stats.guessesRight;
        wrong += coded.stats.guessesWrong;
      }
    }
  }
  // Both outcomes of a guess were met, and the entries still matched.
  EXPECT_GT(right, 0u);
  EXPECT_GT(wrong, 0u);
}

// Runners that run each task before Run returns, or that have fewer
// threads than the encoder has workers: the encoder must hold nothing a
// task needs while it hands one over, and never wait for two tasks to run
// at once. The same runners also make the encoder's states.
TEST(ParallelEncoder, RunnersOfOtherShapes) {
  std::vector<uint8_t> input = test::CodeLike(20 * BlockSize + 99, 60);
  LoggingStreams expected(input, input.size());
  CodeEntry(expected, input.size(), 0, nullptr);
  InlineRunner inlineRunner;
  PoolRunner oneThread(1), twoThreads(2);
  for (DensedTaskRunner* runner :
       std::initializer_list<DensedTaskRunner*>{&inlineRunner, &oneThread, &twoThreads}) {
    for (DensedTaskRunner* maker : {static_cast<DensedTaskRunner*>(nullptr), runner}) {
      LoggingStreams streams(input, input.size());
      Coded coded = CodeEntry(streams, input.size(), 4, runner, maker);
      EXPECT_EQ(coded.result, CodecResult::Done);
      EXPECT_TRUE(streams.output == expected.output);
      EXPECT_EQ(streams.archive, expected.archive);
    }
  }
}

// A source that gives fewer bytes than asked for at some reads: those
// blocks are short, and the bytes past each in the block half are what
// earlier blocks left there, which become part of the next block's history.
TEST(ParallelEncoder, ShortReads) {
  std::vector<std::vector<uint8_t>> inputs = {test::TextBytes(12 * BlockSize, 100, true),
                                              test::CodeLike(8 * BlockSize, 101)};
  for (const auto& input : inputs) {
    for (size_t piece : {size_t(7000), size_t(BlockSize - 3)}) {
      SCOPED_TRACE(piece);
      LoggingStreams expected(input, input.size());
      expected.pieces = {piece, BlockSize, BlockSize, piece};
      Coded plain = CodeEntry(expected, input.size(), 0, nullptr);
      ASSERT_EQ(plain.result, CodecResult::Done);
      PoolRunner runner(3);
      LoggingStreams streams(input, input.size());
      streams.pieces = expected.pieces;
      Coded coded = CodeEntry(streams, input.size(), 3, &runner);
      EXPECT_EQ(coded.result, CodecResult::Done);
      EXPECT_TRUE(streams.output == expected.output);
      EXPECT_EQ(streams.archive, expected.archive);
    }
  }
}

// A failing read, unread or write at several moments: StreamFailed, no
// stream routine called after the failure, the archive side a prefix of
// the one-thread encoder's (the same calls up to a failing write) and the
// source side a prefix of the whole run's.
TEST(ParallelEncoder, StreamFailureStopsAtOnce) {
  std::vector<uint8_t> text = CrsAtCuts(4, 70);
  text.resize(4 * BlockSize);
  std::vector<uint8_t> code = test::CodeLike(5 * BlockSize, 75);
  text.insert(text.end(), code.begin(), code.end());
  LoggingStreams whole(text, text.size());
  CodeEntry(whole, text.size(), 0, nullptr);
  for (const char* kind : {"read", "unread", "word", "code"}) {
    for (int at : {1, 2, 3, 5, 8}) {
      SCOPED_TRACE(std::string(kind) + " " + std::to_string(at));
      LoggingStreams expected(text, text.size());
      expected.FailAt(
          kind, at + (std::string(kind) == "read"));  // the first block's read is the caller's
      Coded plain = CodeEntry(expected, text.size(), 0, nullptr);
      PoolRunner runner(3);
      LoggingStreams streams(text, text.size());
      streams.FailAt(kind, at + (std::string(kind) == "read"));
      Coded coded = CodeEntry(streams, text.size(), 3, &runner);
      EXPECT_EQ(coded.result, plain.result);
      if (plain.result != CodecResult::StreamFailed) continue;  // fewer calls of that kind
      EXPECT_FALSE(streams.calledAfterFailure);
      ASSERT_LE(streams.archive.size(), expected.archive.size());
      EXPECT_TRUE(
          std::equal(streams.archive.begin(), streams.archive.end(), expected.archive.begin()));
      if (std::string(kind) == "word" || std::string(kind) == "code") {
        EXPECT_EQ(streams.archive, expected.archive);
        EXPECT_EQ(coded.packed, plain.packed);
      }
      ASSERT_LE(streams.source.size(), whole.source.size());
      EXPECT_TRUE(std::equal(streams.source.begin(), streams.source.end(), whole.source.begin()));
    }
  }
}

// A source that holds fewer bytes than the entry was started with: the
// blocks before its end are written as the one-thread encoder writes them,
// then SourceEnded.
TEST(ParallelEncoder, SourceThatEndsEarly) {
  std::vector<uint8_t> input = test::Structured(6 * BlockSize, 80);
  for (size_t held : {size_t(BlockSize + 1), size_t(3 * BlockSize), size_t(4 * BlockSize + 5)}) {
    SCOPED_TRACE(held);
    LoggingStreams expected(input, held);
    Coded plain = CodeEntry(expected, input.size(), 0, nullptr);
    ASSERT_EQ(plain.result, CodecResult::SourceEnded);
    for (unsigned workers : {2u, 5u}) {
      PoolRunner runner(workers);
      LoggingStreams streams(input, held);
      Coded coded = CodeEntry(streams, input.size(), workers, &runner);
      EXPECT_EQ(coded.result, CodecResult::SourceEnded);
      EXPECT_EQ(coded.packed, plain.packed);
      EXPECT_EQ(coded.check, plain.check);
      EXPECT_TRUE(streams.output == expected.output);
      EXPECT_EQ(streams.archive, expected.archive);
      EXPECT_EQ(streams.source, expected.source);
    }
  }
}

// One encoder codes entry after entry, of several shapes: nothing of one
// entry's window or models leaks into the next.
TEST(ParallelEncoder, EntriesOneAfterAnother) {
  PoolRunner runner(4);
  DensedParallelEncoder parallel(4);
  DensedEncoder plain;
  std::vector<std::vector<uint8_t>> entries = {
      test::TextBytes(5 * BlockSize, 90, true), test::CodeLike(3 * BlockSize + 7, 91),
      test::RandomBytes(200, 92), test::ImageLike(4 * BlockSize, 93),
      test::TextBytes(2 * BlockSize + 5, 94, true)};
  for (const auto& input : entries) {
    LoggingStreams expected(input, input.size()), streams(input, input.size());
    uint16_t checkA = CheckStart, checkB = CheckStart;
    size_t firstA = 0, firstB = 0;
    expected.ReadSource(plain.BlockHalf(), std::min<size_t>(input.size(), BlockSize), firstA,
                        checkA);
    streams.ReadSource(parallel.BlockHalf(), std::min<size_t>(input.size(), BlockSize), firstB,
                       checkB);
    bool text = IsTextFile(plain.BlockHalf(), firstA);
    uint32_t packedA = 0, packedB = 0;
    ASSERT_EQ(
        plain.Encode(expected, uint32_t(input.size()), uint16_t(firstA), checkA, text, packedA),
        CodecResult::Done);
    ASSERT_EQ(parallel.Encode(streams, runner, uint32_t(input.size()), uint16_t(firstB), checkB,
                              text, packedB),
              CodecResult::Done);
    EXPECT_EQ(checkA, checkB);
    EXPECT_TRUE(streams.output == expected.output);
  }
}

}  // namespace
}  // namespace kelvo
