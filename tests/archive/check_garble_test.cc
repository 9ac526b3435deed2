// The check value, the password key and garbling.
#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <vector>

#include "archive/check.h"
#include "densed/block_check.h"
#include "densed/garble.h"
#include "tests/archive/archive_builder.h"

namespace kelvo::testing {
namespace {

// The sum wraps at 16 bits: CheckStart + 0x0559 must give 0x4591, which makes CheckStart 0x4038.
TEST(BlockCheck, WorkedExampleAbc) {
  const uint8_t abc[] = {'a', 'b', 'c'};
  EXPECT_EQ(BlockCheck(abc, 3), 0x0559);
  EXPECT_EQ(uint16_t(CheckStart + BlockCheck(abc, 3)), 0x4591);
}

TEST(BlockCheck, AgreesWithDefinitionOnLongAndOddBlocks) {
  Bytes block(32752);
  // The i * 7 part repeats every 256 bytes; adding i >> 9 shifts the values by one every 512
  // bytes, so the blocks are not one pattern repeated.
  for (size_t i = 0; i < block.size(); ++i) block[i] = uint8_t(i * 7 + (i >> 9));
  // 32752 is 2047 groups of sixteen; 255 and 32751 each leave a tail of fifteen bytes.
  for (size_t n : {size_t(1), size_t(2), size_t(255), size_t(32751), size_t(32752)})
    EXPECT_EQ(BlockCheck(block.data(), n), ReferenceBlockCheck(block.data(), n)) << n;
}

// The sum is taken sixteen bytes at a time where no add can carry out of 16
// bits; these inputs drive it through carries and through 0 and 0xFFFF.
TEST(BlockCheck, AgreesWithDefinitionWhereTheSumCarries) {
  std::mt19937 rng(11);
  std::vector<Bytes> inputs = {Bytes(200, 0xFF), Bytes(200, 0), Bytes(64, 0x80)};
  Bytes alternating(200);
  for (size_t i = 0; i < alternating.size(); ++i) alternating[i] = i % 2 ? 0xFF : 0;
  inputs.push_back(alternating);
  for (int k = 0; k < 20000; ++k) {
    Bytes b(rng() % 100);
    int kind = k % 3;
    // Kind 0 gives any byte, kind 1 only 0xF0 to 0xFF, which makes the sum carry often, and kind 2
    // only 0 or 255.
    for (auto& v : b) v = uint8_t(kind == 0 ? rng() : kind == 1 ? 0xF0 + rng() % 16 : rng() % 2 * 255);
    inputs.push_back(b);
  }
  for (const Bytes& b : inputs) {
    // Tries every length up to 8, then 10, 12, 14, 16, 19 and so on in growing steps.
    for (size_t n = 0; n <= b.size(); n += 1 + n / 8)
      ASSERT_EQ(BlockCheck(b.data(), n), ReferenceBlockCheck(b.data(), n)) << n;
  }
}

TEST(PasswordKey, EmptyPasswordGivesOne) { EXPECT_EQ(PasswordKey("", 0), 1); }

TEST(PasswordKey, IsTheCheckOfLengthByteAndCharacters) {
  EXPECT_EQ(PasswordKey("SECRET", 6), ReferenceKey("SECRET"));
  // 255 characters is the most a length byte can count.
  std::string longest(255, 'Z');
  EXPECT_EQ(PasswordKey(longest.data(), 255), ReferenceKey(longest));
}

TEST(GarbleBlock, TwiceRestoresAnyLength) {
  for (size_t n : {0, 1, 2, 3, 31, 32, 33, 34, 35, 100, 32751, 32752}) {
    Bytes original(n);
    std::iota(original.begin(), original.end(), uint8_t(3));
    Bytes b = original;
    GarbleBlock(b.data(), n, 0xBEEF);
    // A single byte has no whole word to garble and stays as it was, so a change can only be
    // expected from two bytes on.
    if (n >= 2) {
      EXPECT_NE(b, original) << n;
    }
    GarbleBlock(b.data(), n, 0xBEEF);
    EXPECT_EQ(b, original) << n;
  }
}

// Key 0x8001 has both end bits set: rotated it becomes 0x0003, where a plain shift would give
// 0x0002.
TEST(GarbleBlock, MatchesWordByWordDefinition) {
  for (size_t n : {1, 2, 7, 32, 33, 64, 65, 1001}) {
    Bytes a(n), b(n);
    for (size_t i = 0; i < n; ++i) a[i] = b[i] = uint8_t(i * 31);
    GarbleBlock(a.data(), n, 0x8001);
    ReferenceGarble(b.data(), n, 0x8001);
    EXPECT_EQ(a, b) << n;
  }
}

TEST(GarbleBlock, KeyRotatesPerWordAndRepeatsEvery32Bytes) {
  // Garbling zeros leaves the key words themselves in the buffer.
  Bytes zero(40, 0);
  const uint16_t key = 0x8421;
  GarbleBlock(zero.data(), zero.size(), key);
  EXPECT_EQ(zero[0], 0x21);  // the first word gets the key itself
  EXPECT_EQ(zero[1], 0x84);
  EXPECT_EQ(zero[2], 0x43);  // the second the key rotated left by one: 0x0843
  EXPECT_EQ(zero[3], 0x08);
  EXPECT_EQ(zero[32], zero[0]);  // the 17th word (33rd and 34th bytes)
  EXPECT_EQ(zero[33], zero[1]);
}

TEST(GarbleBlock, OddLastByteAndTinyBlocksUnchanged) {
  Bytes b = {0x11, 0x22, 0x33};
  // With key 0xFFFF a garbled 0x33 would turn into 0xCC, so a touched last byte would show.
  GarbleBlock(b.data(), 3, 0xFFFF);
  EXPECT_EQ(b[2], 0x33);
  Bytes one = {0x44};
  GarbleBlock(one.data(), 1, 0xFFFF);
  EXPECT_EQ(one[0], 0x44);
  // A length of 0 must return without reading through the pointer.
  GarbleBlock(nullptr, 0, 0xFFFF);
}

}  // namespace
}  // namespace kelvo::testing
