// The history a block is decoded against: the block half as the block
// before left it. After a short block that is its bytes and then the tail
// of the block before it; for an entry's first block it is what the last
// entry left in the block half. These hold however many blocks an entry has
// and wherever the decoder keeps them.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "densed/memory_entry.h"
#include "densed/bit_stream.h"
#include "densed/densed.h"
#include "grouped_match.h"

namespace kelvo {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Pattern(size_t n, unsigned seed) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = uint8_t((i * (7 + 2 * seed) + i / 253 + seed * 31) % 251);
  return b;
}

// A StoredBlock holding bytes.
void AppendStored(Bytes& entry, const Bytes& bytes) {
  unsigned word = unsigned(bytes.size() + 2);
  entry.push_back(uint8_t(word));
  entry.push_back(uint8_t(word >> 8));
  entry.push_back(0);  // type StoredBlock; the rest of the two bytes unused
  entry.push_back(0);
  entry.insert(entry.end(), bytes.begin(), bytes.end());
}

// A GroupedBlock of one match of length 3 at `distance` (distance code
// 29), then EndOfBlock.
void AppendMatchBlock(Bytes& entry, unsigned distance) {
  ASSERT_GE(distance, 24577u);
  ASSERT_LT(distance, 32769u);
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

// The three bytes a match block finds at history offset `at`.
constexpr unsigned MatchOffset = 200;
constexpr unsigned MatchDistance = BlockSize - MatchOffset;

TEST(History, AShortBlockLeavesThePreviousTailAsHistory) {
  // Full blocks, then a block of 100 bytes, then a match reaching past those
  // 100 into the tail the full block before them left. The counts of full
  // blocks cross the points where the decoder runs out of room.
  for (unsigned full : {1u, 2u, 6u, 7u, 8u, 9u, 15u}) {
    SCOPED_TRACE(full);
    Bytes entry, expected, last(BlockSize);
    for (unsigned k = 0; k < full; ++k) {
      last = Pattern(BlockSize, k);
      AppendStored(entry, last);
      expected.insert(expected.end(), last.begin(), last.end());
    }
    Bytes shortBlock = Pattern(100, 99);
    AppendStored(entry, shortBlock);
    expected.insert(expected.end(), shortBlock.begin(), shortBlock.end());
    AppendMatchBlock(entry, MatchDistance);
    for (unsigned k = 0; k < 3; ++k) expected.push_back(last[MatchOffset + k]);

    DensedDecoder decoder;
    DecodedEntry d = DecodeDensedEntry(decoder, entry.data(), entry.size(), false);
    EXPECT_EQ(d.result, CodecResult::Done);
    ASSERT_EQ(d.data.size(), expected.size());
    EXPECT_TRUE(d.data == expected);

    // The block half is left as the last block left it: its three bytes,
    // then the short block's tail, then the full block's; the room past the
    // WorkBuffer is zero again.
    Bytes half(decoder.WorkBuffer() + BlockSize, decoder.WorkBuffer() + 2 * BlockSize);
    Bytes model = last;
    for (size_t i = 0; i < shortBlock.size(); ++i) model[i] = shortBlock[i];
    for (size_t i = 0; i < 3; ++i) model[i] = last[MatchOffset + i];
    EXPECT_TRUE(half == model);
    const uint8_t* room = decoder.WorkBuffer() + WorkBufferSize;
    EXPECT_EQ(std::count(room, room + 64, 0), 64);
  }
}

TEST(History, AnEntrysFirstShortBlockSeesWhatTheLastEntryLeft) {
  for (unsigned blocks : {1u, 3u, 10u}) {
    SCOPED_TRACE(blocks);
    DensedDecoder decoder;
    Bytes first, last;
    for (unsigned k = 0; k < blocks; ++k) {
      last = Pattern(BlockSize, k + 1);
      AppendStored(first, last);
    }
    ASSERT_EQ(DecodeDensedEntry(decoder, first.data(), first.size(), false).result,
              CodecResult::Done);

    Bytes second;
    AppendStored(second, Pattern(100, 5));
    AppendMatchBlock(second, MatchDistance);
    DecodedEntry d = DecodeDensedEntry(decoder, second.data(), second.size(), false);
    EXPECT_EQ(d.result, CodecResult::Done);
    ASSERT_EQ(d.data.size(), 103u);
    EXPECT_EQ(Bytes(d.data.begin() + 100, d.data.end()),
              Bytes(last.begin() + MatchOffset, last.begin() + MatchOffset + 3));
  }
}

TEST(History, AnEntrysFirstBlockFindsSevensHoweverFarBackItReaches) {
  // The entry before fills every region of the buffers with its bytes.
  DensedDecoder decoder;
  Bytes before;
  for (unsigned k = 0; k < 10; ++k) AppendStored(before, Pattern(BlockSize, k + 7));
  // Reaching the history's first byte, both sides of a 4 KiB step, and
  // its middle.
  for (unsigned distance : {32752u, 28657u, 28656u, 24577u}) {
    SCOPED_TRACE(distance);
    ASSERT_EQ(DecodeDensedEntry(decoder, before.data(), before.size(), false).result,
              CodecResult::Done);
    Bytes entry;
    AppendMatchBlock(entry, distance);
    DecodedEntry d = DecodeDensedEntry(decoder, entry.data(), entry.size(), false);
    EXPECT_EQ(d.result, CodecResult::Done);
    EXPECT_EQ(d.data, Bytes(3, HistoryFill));
  }
  // One byte further than the history is damage.
  Bytes entry;
  AppendMatchBlock(entry, 32753);
  EXPECT_EQ(DecodeDensedEntry(decoder, entry.data(), entry.size(), false).result,
            CodecResult::Damaged);
}

TEST(History, DamageAfterManyBlocksLeavesTheBlockHalfAsTheLastGoodBlock) {
  DensedDecoder decoder;
  Bytes entry, last;
  for (unsigned k = 0; k < 11; ++k) {
    last = Pattern(BlockSize, k + 3);
    AppendStored(entry, last);
  }
  entry.push_back(0xFF);  // a length word past the end of the data
  entry.push_back(0x7F);
  DecodedEntry d = DecodeDensedEntry(decoder, entry.data(), entry.size(), false);
  EXPECT_EQ(d.result, CodecResult::Damaged);
  EXPECT_EQ(d.data.size(), 11u * BlockSize);
  EXPECT_TRUE(Bytes(decoder.WorkBuffer() + BlockSize, decoder.WorkBuffer() + 2 * BlockSize) ==
              last);
}

}  // namespace
}  // namespace kelvo
