// Decode(encode(x)) = x with agreeing check values, over sizes around the
// block boundaries and over text, binary, runs and random data, plain and
// garbled.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "densed/block_check.h"
#include "densed/memory_entry.h"
#include "test_data.h"

namespace kelvo {
namespace {

// The check value as the blocks are cut: pieces of BlockSize, except that a
// text block giving its trailing CR to the next is one byte shorter.
uint16_t CheckOfPieces(const std::vector<uint8_t>& data, const std::vector<size_t>& pieces) {
  uint16_t check = CheckStart;
  size_t at = 0;
  for (size_t n : pieces) {
    check = uint16_t(check + BlockCheck(data.data() + at, n));
    at += n;
  }
  return check;
}

void ExpectRoundTrip(const std::vector<uint8_t>& data, uint16_t key = 0) {
  EncodedEntry entry = EncodeDensedEntry(data.data(), data.size(), key);
  DecodedEntry back = DecodeDensedEntry(entry.data.data(), entry.data.size(), entry.isText, key);
  EXPECT_EQ(back.result, CodecResult::Done);
  EXPECT_EQ(back.checkValue, entry.checkValue);
  ASSERT_EQ(back.data.size(), data.size());
  EXPECT_TRUE(back.data == data);
}

// The decoder sums the bytes it decodes sixteen at a time where no add can
// carry out of 16 bits; bytes near 0xFF make the sum carry often, and its
// check must still agree with the encoder's.
TEST(RoundTrip, ChecksAgreeWhereTheSumCarries) {
  std::mt19937 rng(3);
  for (int kind = 0; kind < 3; ++kind) {
    std::vector<uint8_t> data(50000);
    for (size_t i = 0; i < data.size(); ++i) {
      uint32_t r = rng();
      data[i] = kind == 0 ? uint8_t(r % 2 ? 0xFF : r >> 8)
                : kind == 1 ? uint8_t(i % 97 < 60 ? 0xFF : r)
                            : uint8_t(0xF0 + r % 16);
    }
    SCOPED_TRACE(kind);
    ExpectRoundTrip(data);
  }
}

TEST(RoundTrip, SizesAroundTheBlockBoundaries) {
  for (size_t n : {0u, 1u, 2u, 3u, 60u, 61u, 529u, 530u, 32751u, 32752u, 32753u, 65503u, 65504u,
                   65505u}) {
    SCOPED_TRACE(n);
    ExpectRoundTrip(test::RandomBytes(n, uint32_t(n), 16));
    ExpectRoundTrip(test::TextBytes(n, uint32_t(n), true));
  }
}

TEST(RoundTrip, VariedData) {
  std::vector<std::pair<const char*, std::vector<uint8_t>>> inputs = {
      {"crlf text", test::TextBytes(300000, 1, true)},
      {"lf text", test::TextBytes(100000, 2, false)},
      {"random", test::RandomBytes(100000, 3)},
      {"run of one byte", std::vector<uint8_t>(100000, 'r')},
      {"run of sevens", std::vector<uint8_t>(70000, 7)},
      {"two symbols", test::RandomBytes(80000, 4, 2)},
  };
  for (auto& [name, data] : inputs) {
    SCOPED_TRACE(name);
    ExpectRoundTrip(data);
    ExpectRoundTrip(data, 0x1234);
  }
}

TEST(RoundTrip, TextCrAtTheEndOfAFullBlockMovesToTheNext) {
  // CR LF text whose CR of one pair is byte 32751.
  std::vector<uint8_t> data(32751, 'x');
  for (size_t i = 100; i + 2 < data.size(); i += 70) {
    data[i] = 13;
    data[i + 1] = 10;
  }
  data.push_back(13);
  data.push_back(10);
  std::vector<uint8_t> tail = test::TextBytes(2000, 5, true);
  data.insert(data.end(), tail.begin(), tail.end());
  data.push_back(13);
  data.push_back(10);
  EncodedEntry entry = EncodeDensedEntry(data.data(), data.size());
  ASSERT_TRUE(entry.isText);
  EXPECT_EQ(entry.checkValue, CheckOfPieces(data, {32751, data.size() - 32751}));
  // Both blocks are reduced.
  unsigned word = entry.data[0] | (entry.data[1] << 8);
  EXPECT_NE(word & 0x8000, 0u);
  size_t second = 2 + (word & 0x7FFF);
  EXPECT_NE(entry.data[second + 1] & 0x80, 0);
  ExpectRoundTrip(data);
}

TEST(RoundTrip, TextBlockRulesPerBlock) {
  std::vector<uint8_t> a = test::TextBytes(32752, 6, true);
  std::vector<uint8_t> b = test::TextBytes(32752, 7, true);
  std::vector<uint8_t> c = test::TextBytes(20000, 8, true);
  a.back() = 'a';  // keep the CR pairs whole at the cut
  a[a.size() - 2] = 'a';
  b.back() = 'b';
  b[b.size() - 2] = 'b';
  b[5000] = 10;  // a lone LF: the middle block is coded without reduction
  std::vector<uint8_t> data = a;
  data.insert(data.end(), b.begin(), b.end());
  data.insert(data.end(), c.begin(), c.end());
  data.push_back(13);  // a text file ending in CR: its last block is not reduced
  EncodedEntry entry = EncodeDensedEntry(data.data(), data.size());
  ASSERT_TRUE(entry.isText);
  std::vector<bool> flags;
  for (size_t at = 0; at < entry.data.size();) {
    unsigned word = entry.data[at] | (entry.data[at + 1] << 8);
    flags.push_back((word & 0x8000) != 0);
    at += 2 + (word & 0x7FFF);
  }
  EXPECT_EQ(flags, (std::vector<bool>{true, false, false}));
  ExpectRoundTrip(data);
  ExpectRoundTrip(data, 77);
}

TEST(RoundTrip, FirstBlockWithoutLineFeedIsNeverText) {
  std::vector<uint8_t> data(32752, 'q');
  std::vector<uint8_t> text = test::TextBytes(5000, 9, true);
  data.insert(data.end(), text.begin(), text.end());
  EncodedEntry entry = EncodeDensedEntry(data.data(), data.size());
  EXPECT_FALSE(entry.isText);
  size_t second = 2 + ((entry.data[0] | (entry.data[1] << 8)) & 0x7FFF);
  EXPECT_EQ(entry.data[second + 1] & 0x80, 0);
  ExpectRoundTrip(data);
}

TEST(RoundTrip, DecodingWithoutFlagTextIgnoresTheBlockFlag) {
  std::vector<uint8_t> text = test::TextBytes(4000, 10, true);
  EncodedEntry entry = EncodeDensedEntry(text.data(), text.size());
  ASSERT_TRUE(entry.isText);
  DecodedEntry plain = DecodeDensedEntry(entry.data.data(), entry.data.size(), false);
  EXPECT_EQ(plain.result, CodecResult::Done);
  std::vector<uint8_t> reduced = text;
  reduced.erase(std::remove(reduced.begin(), reduced.end(), 13), reduced.end());
  EXPECT_TRUE(plain.data == reduced);
}

TEST(RoundTrip, MatchesIntoTheSpacesAfterAShortenedTextBlock) {
  // The first block is cut to 32751 bytes and reduced; its history ends in
  // spaces, which a second block full of spaces can match.
  std::vector<uint8_t> data;
  while (data.size() < 32740) {
    const char* line = "some words here\r\n";
    data.insert(data.end(), line, line + 17);
  }
  data.resize(32751, 'w');
  data.push_back(13);
  data.push_back(10);
  data.insert(data.end(), 3000, ' ');
  data.push_back(13);
  data.push_back(10);
  ExpectRoundTrip(data);
}

}  // namespace
}  // namespace kelvo
