// Block pairs: two consecutive blocks decoded by turns, the first into
// bytes and the second into tokens restored against the first, give what
// the block decoder gives for the one and then the other: the same bytes,
// the same status and, for a damaged block, the same bytes up to where it
// stops.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "densed/block_decoder.h"
#include "densed/block_pair.h"
#include "densed/block_tokens.h"
#include "densed/densed.h"
#include "densed/memory_entry.h"
#include "shaped_data.h"
#include "test_data.h"

namespace kelvo {
namespace {

using Bytes = std::vector<uint8_t>;

// One block's code with the decoder's tail room of zeros.
struct Code {
  Bytes bytes;
  size_t length;
};

std::vector<Code> BlocksOf(const Bytes& entry) {
  std::vector<Code> blocks;
  for (size_t at = 0; at + 2 <= entry.size();) {
    size_t length = (entry[at] | entry[at + 1] << 8) & CodeLengthMask;
    Code c{Bytes(CodeBufferRoom, 0), length};
    std::memcpy(c.bytes.data(), entry.data() + at + 2, length);
    blocks.push_back(std::move(c));
    at += 2 + length;
  }
  return blocks;
}

// Three regions: a history, then the two blocks, and room for wide copies.
constexpr size_t Room = 3 * size_t(BlockSize) + 64;

struct Outcome {
  BlockStatus first, second;
  size_t firstSize, secondSize;
  Bytes firstBytes, secondBytes;
};

// Past a block shorter than BlockSize its region keeps the bytes the
// region before has there, as the decoder's regions do.
void KeepTail(uint8_t* region, size_t m) {
  if (m < BlockSize) std::memcpy(region + m, region - BlockSize + m, BlockSize - m);
}

// The block decoder on the one block, then on the other.
Outcome OneByOne(const Code& a, const Code& b, const Bytes& history, size_t unfilled) {
  Bytes work(Room, 0);
  std::memcpy(work.data(), history.data(), BlockSize);
  Outcome o{};
  BlockTables ta, tb;
  BitReader ina(a.bytes.data());
  EXPECT_EQ(ReadBlockHeader(a.length, ina, ta), BlockStatus::Intact);
  size_t outPos = BlockSize;
  o.first = DecodeBlock(a.length, ina, outPos, a.bytes.data(), work.data(), ta.distances,
                        ta.lengths, nullptr, true, unfilled);
  o.firstSize = outPos - BlockSize;
  o.firstBytes.assign(work.begin() + BlockSize, work.begin() + long(outPos));
  if (o.first != BlockStatus::Intact) return o;
  KeepTail(work.data() + BlockSize, o.firstSize);
  BitReader inb(b.bytes.data());
  EXPECT_EQ(ReadBlockHeader(b.length, inb, tb), BlockStatus::Intact);
  outPos = BlockSize;
  o.second = DecodeBlock(b.length, inb, outPos, b.bytes.data(), work.data() + BlockSize,
                         tb.distances, tb.lengths, nullptr, true, 0);
  o.secondSize = outPos - BlockSize;
  o.secondBytes.assign(work.begin() + 2 * BlockSize, work.begin() + long(BlockSize + outPos));
  return o;
}

// Whether a block's header reads as intact.
bool HeaderIntact(const Code& c) {
  BlockTables tables;
  BitReader in(c.bytes.data());
  return ReadBlockHeader(c.length, in, tables) == BlockStatus::Intact;
}

// The two by turns. False when they cannot be paired.
bool Paired(const Code& a, const Code& b, const Bytes& history, size_t unfilled,
            BlockTokens& tokens, Outcome& o) {
  Bytes work(Room, 0xEE);
  std::memcpy(work.data(), history.data(), BlockSize);
  BlockTables ta, tb;
  BitReader ina(a.bytes.data()), inb(b.bytes.data());
  EXPECT_EQ(ReadBlockHeader(a.length, ina, ta), BlockStatus::Intact);
  EXPECT_EQ(ReadBlockHeader(b.length, inb, tb), BlockStatus::Intact);
  if (!PairableBlock(ta) || !PairableBlock(tb)) return false;
  size_t outPos = BlockSize;
  o.first = DecodeBlockPair({a.length, &ina, a.bytes.data(), &ta}, outPos, work.data(), unfilled,
                            {b.length, &inb, b.bytes.data(), &tb}, tokens, o.second);
  o.firstSize = outPos - BlockSize;
  o.firstBytes.assign(work.begin() + BlockSize, work.begin() + long(outPos));
  if (o.first != BlockStatus::Intact) return true;
  KeepTail(work.data() + BlockSize, o.firstSize);
  o.secondSize = RestoreDecodedTokens(tokens, work.data() + 2 * BlockSize);
  o.secondBytes.assign(work.begin() + 2 * BlockSize,
                       work.begin() + long(2 * BlockSize + o.secondSize));
  return true;
}

void ExpectSame(const Outcome& paired, const Outcome& expected) {
  ASSERT_EQ(paired.first, expected.first);
  ASSERT_EQ(paired.firstSize, expected.firstSize);
  EXPECT_TRUE(paired.firstBytes == expected.firstBytes);
  if (expected.first != BlockStatus::Intact) return;
  ASSERT_EQ(paired.second, expected.second);
  ASSERT_EQ(paired.secondSize, expected.secondSize);
  EXPECT_TRUE(paired.secondBytes == expected.secondBytes);
}

struct Source {
  std::string name;
  Bytes bytes;
};

std::vector<Source> Sources() {
  std::vector<Source> s;
  s.push_back({"machine code", test::CodeLike(7 * BlockSize + 999, 3)});
  s.push_back({"lf text", test::TextBytes(5 * BlockSize, 4, false)});
  s.push_back({"bitmap", test::ImageLike(5 * BlockSize + 3, 5)});
  s.push_back({"structured", test::Structured(5 * BlockSize + 11, 6)});
  s.push_back({"one byte value", Bytes(4 * BlockSize + 17, 0x41)});
  Bytes runs = test::RandomBytes(300, 7, 6);
  for (unsigned len : {40000u, 7u, 33000u, 3u, 65000u}) {
    runs.insert(runs.end(), len, uint8_t(len));
    Bytes piece = test::RandomBytes(11, len, 5);
    runs.insert(runs.end(), piece.begin(), piece.end());
  }
  s.push_back({"runs", runs});
  return s;
}

// Every pair of consecutive blocks, against a history of random bytes and
// against the unwritten history of an entry's first block, intact and with
// a byte changed in the code of the one block or the other.
TEST(BlockPair, EveryPairDecodesAsOneBlockAfterTheOther) {
  const Bytes history = test::RandomBytes(BlockSize, 99);
  auto tokens = std::make_unique<BlockTokens>();
  std::mt19937 rng(12);
  unsigned pairs = 0, damagedFirst = 0, damagedSecond = 0;
  for (const Source& source : Sources()) {
    SCOPED_TRACE(source.name);
    EncodedEntry entry = EncodeDensedEntry(source.bytes.data(), source.bytes.size());
    ASSERT_EQ(entry.result, CodecResult::Done);
    std::vector<Code> blocks = BlocksOf(entry.data);
    for (size_t j = 0; j + 1 < blocks.size(); ++j) {
      SCOPED_TRACE(j);
      for (size_t unfilled : {size_t(0), size_t(BlockSize)}) {
        // Intact, then the first and the second block changed past the
        // header (somewhere in the symbols), three times each, then each
        // one byte shorter with its last byte left past the end (the end
        // of the block is found there, which is damage).
        for (int change = 0; change < 9; ++change) {
          Code a = blocks[j], b = blocks[j + 1];
          Code& changed = change <= 3 || change == 7 ? a : b;
          if (change >= 7) {
            --changed.length;
          } else if (change != 0) {
            size_t at = changed.length / 4 + rng() % (changed.length - changed.length / 4);
            changed.bytes[at] ^= uint8_t(1 + rng() % 255);
          }
          // (A change that lands in the header is the decoder's business
          // before any symbol is decoded.)
          if (!HeaderIntact(a) || !HeaderIntact(b)) continue;
          Outcome paired{};
          if (!Paired(a, b, history, unfilled, *tokens, paired)) continue;
          Outcome expected = OneByOne(a, b, history, unfilled);
          ExpectSame(paired, expected);
          ++pairs;
          damagedFirst += expected.first != BlockStatus::Intact;
          damagedSecond += expected.first == BlockStatus::Intact &&
                           expected.second != BlockStatus::Intact;
        }
      }
    }
  }
  // The sources give pairs of both kinds of damage.
  EXPECT_GT(pairs, 100u);
  EXPECT_GT(damagedFirst, 10u);
  EXPECT_GT(damagedSecond, 10u);
}

}  // namespace
}  // namespace kelvo
