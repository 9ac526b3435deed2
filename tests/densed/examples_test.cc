// The worked examples and edge cases that pin the format: bit fields, text
// reduction, hashing, code assignment, range codes, and single blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "densed/memory_entry.h"
#include "densed/bit_stream.h"
#include "densed/block_check.h"
#include "densed/block_decoder.h"
#include "densed/block_encoder.h"
#include "densed/code_table.h"
#include "densed/match_finder.h"
#include "densed/rotate_sum.h"
#include "densed/rotate_sum_wide.h"
#include "densed/text_reduction.h"
#include "plain_bit_fields.h"
#include "test_data.h"

namespace kelvo {
namespace {

using test::BitPosLimit;
using test::BitsToBytes;
using test::GetBits;
using test::PutBits;
using test::RebaseBits;

// A WorkBuffer with the history filled as at the start of an entry.
struct Work {
  std::vector<uint8_t> bytes = std::vector<uint8_t>(DensedEncoder::WorkBufferRoom, 0);
  std::unique_ptr<MatchModel> model = std::make_unique<MatchModel>();
  BlockTables tables;
  Work() {
    InitModel(*model);
    std::memset(bytes.data(), HistoryFill, BlockSize);
  }
  uint8_t* block() { return bytes.data() + BlockSize; }
  void Put(const std::vector<uint8_t>& data) { std::memcpy(block(), data.data(), data.size()); }
};

TEST(CheckValue, SixteenAtATimeEqualsByteByByte) {
  // Runs of bytes near 0xFF make the sum carry out of 16 bits often, and
  // sums of 0 and 0xFFFF are the residues a chunk cannot tell apart.
  std::mt19937 rng(17);
  for (int round = 0; round < 3000; ++round) {
    std::vector<uint8_t> bytes(rng() % 200);
    for (auto& b : bytes) {
      uint32_t r = rng();
      b = round % 3 == 0 ? uint8_t(r) : round % 3 == 1 ? uint8_t(0xF0 | (r & 15)) : uint8_t(r % 2 ? 0xFF : 0);
    }
    uint16_t start = round % 5 == 0 ? uint16_t(0xFFFF - round % 3) : uint16_t(rng());
    uint16_t plain = start;
    for (uint8_t b : bytes) {
      uint16_t t = uint16_t(plain + b);
      plain = uint16_t(t << 1 | t >> 15);
    }
    ASSERT_EQ(RotateSum(start, bytes.data(), bytes.data() + bytes.size()), plain) << round;
  }
  const uint8_t abc[] = {'a', 'b', 'c'};
  EXPECT_EQ(BlockCheck(abc, 3), 0x0559);
}

// The sum over stretches of 512 bytes and more: each 16-byte piece starts
// from a guess that a carry out of 16 bits makes wrong, so the data is made
// to carry often (bytes near 0xFF), seldom (small bytes), in runs that put
// the sum on 0 or 0xFFFF, and with a carry in the very last piece.
TEST(CheckValue, LongStretchesEqualByteByByte) {
  auto plainSum = [](uint16_t s, const std::vector<uint8_t>& bytes) {
    for (uint8_t b : bytes) {
      uint16_t t = uint16_t(s + b);
      s = uint16_t(t << 1 | t >> 15);
    }
    return s;
  };
  struct Kind {
    const char* name;
    uint8_t (*byte)(std::mt19937& rng, size_t at);
  };
  const Kind kinds[] = {
      {"random", [](std::mt19937& rng, size_t) { return uint8_t(rng()); }},
      {"near 0xFF", [](std::mt19937& rng, size_t) { return uint8_t(0xF0 | (rng() & 15)); }},
      {"0xFF or 0", [](std::mt19937& rng, size_t) { return uint8_t(rng() % 2 ? 0xFF : 0); }},
      {"small, rare 0xFF",
       [](std::mt19937& rng, size_t) { return uint8_t(rng() % 61 == 0 ? 0xFF : rng() % 4); }},
      {"all 0xFF", [](std::mt19937&, size_t) { return uint8_t(0xFF); }},
      {"zeros, 0xFF at the end",
       [](std::mt19937&, size_t at) { return uint8_t(at % 512 >= 500 ? 0xFF : 0); }},
  };
  std::mt19937 rng(29);
  for (const Kind& kind : kinds) {
    for (int round = 0; round < 400; ++round) {
      std::vector<uint8_t> bytes(512 * (1 + rng() % 5) + rng() % 48);
      for (size_t k = 0; k < bytes.size(); ++k) bytes[k] = kind.byte(rng, k);
      const uint16_t start = round % 4 == 0 ? uint16_t(0xFFFF - round % 3) : uint16_t(rng());
      const uint16_t plain = plainSum(start, bytes);
      ASSERT_EQ(RotateSumLong(start, bytes.data(), bytes.data() + bytes.size()), plain)
          << kind.name << " " << round;
      // Beside up to three other sums over other bytes, of other lengths.
      const int n = 1 + round % SideBySideMost;
      std::vector<std::vector<uint8_t>> others(size_t(n - 1));
      const uint8_t* at[SideBySideMost] = {bytes.data()};
      size_t sizes[SideBySideMost] = {bytes.size()};
      uint16_t sums[SideBySideMost] = {start};
      uint16_t plains[SideBySideMost] = {plain};
      for (int i = 1; i < n; ++i) {
        std::vector<uint8_t>& other = others[size_t(i - 1)];
        other.resize(512 * (rng() % 4) + rng() % 600);
        for (size_t k = 0; k < other.size(); ++k) other[k] = kind.byte(rng, k);
        at[i] = other.data();
        sizes[i] = other.size();
        sums[i] = uint16_t(start * 7 + i);
        plains[i] = plainSum(sums[i], other);
      }
      RotateSumSideBySide(n, sums, at, sizes);
      for (int i = 0; i < n; ++i)
        ASSERT_EQ(sums[i], plains[i]) << kind.name << " " << round << " " << i;
      if (WideRotateSumAvailable()) {
        const size_t stretches = bytes.size() / 512;
        bytes.resize(stretches * 512);
        ASSERT_EQ(RotateSumWideStretches(start, bytes.data(), stretches), plainSum(start, bytes))
            << kind.name << " " << round;
      }
    }
  }
}

TEST(BitStream, FieldExamples) {
  uint8_t buf[8] = {};
  uint16_t pos = 0;
  PutBits(buf, pos, 2, 2);
  PutBits(buf, pos, 1, 1);
  EXPECT_EQ(buf[0], 0x06);

  uint8_t wide[8] = {0xFF, 0xFF, 0xFF, 0xFF};
  pos = 7;
  wide[0] = 0x7F;  // bits below 7 belong to an earlier field
  PutBits(wide, pos, 0xBEEF, 16);
  EXPECT_EQ(wide[2] & 0x80, 0);  // bits above the field are cleared
  EXPECT_EQ(wide[3], 0xFF);      // the field spans three bytes only
  uint16_t read = 7;
  EXPECT_EQ(GetBits(wide, read, 16), 0xBEEF);
  EXPECT_EQ(read, 23);

  uint8_t big[4096] = {};
  pos = 16389;
  const uint8_t* moved = RebaseBits(big, pos);
  EXPECT_EQ(moved - big, 2048);
  EXPECT_EQ(pos, 5);

  EXPECT_EQ(BitsToBytes(0), 0);
  EXPECT_EQ(BitsToBytes(1), 1);
  EXPECT_EQ(BitsToBytes(16), 2);
  EXPECT_EQ(BitsToBytes(17), 3);
}

TEST(BitStream, WideWriterAndReaderEqualThePlainFields) {
  std::mt19937 rng(3);
  std::vector<uint8_t> plain(9000, 0), wide(9000, 0);
  std::vector<std::pair<uint16_t, unsigned>> fields;
  for (int k = 0; k < 3000; ++k) {
    unsigned n = rng() % 17;
    fields.push_back({uint16_t(rng() & ((1u << n) - 1)), n});
  }
  // The plain writer rebases after some fields, as the block walk does.
  uint8_t* base = plain.data();
  uint16_t pos = 0;
  BitWriter out(wide.data());
  for (auto [value, n] : fields) {
    PutBits(base, pos, value, n);
    if (pos > BitPosLimit) base = const_cast<uint8_t*>(RebaseBits(base, pos));
    out.Put(value, n);
    out.Flush();
  }
  size_t plainSize = size_t(base - plain.data()) + BitsToBytes(pos);
  ASSERT_EQ(out.Finish(), plainSize);
  EXPECT_TRUE(std::equal(plain.begin(), plain.begin() + long(plainSize), wide.begin()));
  BitReader in(wide.data());
  for (auto [value, n] : fields) ASSERT_EQ(in.Get(n), value);
}

TEST(TextReduction, Examples) {
  EXPECT_FALSE(IsTextBlock((const uint8_t*)"\nab", 3));
  EXPECT_TRUE(IsTextBlock((const uint8_t*)"abc\r", 4));
  EXPECT_FALSE(IsTextBlock((const uint8_t*)"a\rb\r\n", 5));
  EXPECT_FALSE(IsTextBlock((const uint8_t*)"ab\ncd", 5));
  EXPECT_FALSE(IsTextBlock((const uint8_t*)"\n", 1));
  EXPECT_TRUE(IsTextBlock((const uint8_t*)"\r", 1));
  EXPECT_TRUE(IsTextBlock((const uint8_t*)"a\r\nb\r\n", 6));

  uint8_t five[] = {'a', 13, 10, 'b', 'c'};
  EXPECT_EQ(CompactText(five, 5), 1u);
  EXPECT_EQ(std::string((char*)five, 5), std::string("a\nbc "));

  uint8_t grow[8] = {'a', 10, 'b', 'c'};
  EXPECT_EQ(ExpandText(grow, 4), 1u);
  EXPECT_EQ(std::string((char*)grow, 5), std::string("a\r\nbc"));

  std::vector<uint8_t> text = test::TextBytes(5000, 9, true);
  while (text.back() != 10) text.pop_back();
  std::vector<uint8_t> copy = text;
  size_t m = copy.size() - CompactText(copy.data(), copy.size());
  EXPECT_EQ(ExpandText(copy.data(), m), text.size() - m);
  EXPECT_TRUE(copy == text);
}

TEST(TextReduction, ExpandAndCountAgreeWithAPlainLoop) {
  std::mt19937 rng(4);
  for (int round = 0; round < 500; ++round) {
    size_t m = rng() % 80;
    if (round % 10 == 0) m = 8 * (rng() % 10);
    std::vector<uint8_t> in(m);
    for (auto& b : in) b = rng() % 3 == 0 ? 10 : uint8_t('a' + rng() % 3);
    std::vector<uint8_t> expected;
    for (uint8_t b : in) {
      if (b == 10) expected.push_back(13);
      expected.push_back(b);
    }
    std::vector<uint8_t> block = in;
    block.resize(2 * m + 1, 0xEE);
    EXPECT_EQ(CountLineFeeds(block.data(), m), expected.size() - m);
    EXPECT_EQ(ExpandText(block.data(), m), expected.size() - m);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), block.begin()));
    EXPECT_EQ(block[expected.size()], 0xEE);  // nothing written past the result
    std::vector<uint8_t> to(2 * m + 32);
    ASSERT_EQ(ExpandTextTo(in.data(), m, to.data(), 2 * m), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), to.begin()));
  }
}

TEST(TextReduction, ExpansionStopsPastItsLimit) {
  std::vector<uint8_t> feeds(1000, 10);
  std::vector<uint8_t> out(600 + 32, 0);
  EXPECT_GT(ExpandTextTo(feeds.data(), feeds.size(), out.data(), 600), 600u);
  std::vector<uint8_t> fits(300, 10);
  EXPECT_EQ(ExpandTextTo(fits.data(), fits.size(), out.data(), 600), 600u);
}

TEST(MatchFinder, HashOfAbc) {
  EXPECT_EQ(MatchHash((const uint8_t*)"abc"), 0x192Bu);
}

// The chain keys the parse makes for a whole block at once (eight at a time
// where the host allows) are those of ChainKey at every position, up to the
// one after the last, for blocks of every length about a multiple of eight
// and bytes whose adds carry out of the low eight bits.
TEST(MatchFinder, BlockHashesAreThoseOfEveryPosition) {
  for (unsigned n : {1u, 2u, 7u, 8u, 9u, 15u, 16u, 17u, 100u, 32751u, 32752u}) {
    SCOPED_TRACE(n);
    Work w;
    std::vector<uint8_t> bytes = test::RandomBytes(n, n);
    for (size_t k = 0; k < bytes.size(); k += 3) bytes[k] = uint8_t(0xF0 | bytes[k]);
    w.Put(bytes);
    FindMatchesBinary(w.bytes.data(), uint16_t(n), *w.model);
    for (unsigned k = 0; k <= n; ++k)
      ASSERT_EQ(w.model->positionHashes[k], ChainKey(w.block() + k)) << k;
  }
}

TEST(MatchFinder, ShortBlocksAndTheHistoryOfSevens) {
  {
    Work w;
    w.Put({7, 7, 7});
    FindMatchesBinary(w.bytes.data(), 3, *w.model);
    EXPECT_EQ(w.model->tokens[0], 3);  // position 0 of the history
    EXPECT_EQ(w.model->tokens[1], 32752);
  }
  {
    Work w;
    w.Put({7, 7});
    FindMatchesBinary(w.bytes.data(), 2, *w.model);
    EXPECT_EQ(w.model->tokens[0], 0);
    EXPECT_EQ(w.model->tokens[1], 0);
  }
  {
    // A run overlaps itself: one literal, then distance 1 to the end.
    Work w;
    w.Put(std::vector<uint8_t>(100, 'a'));
    FindMatchesText(w.bytes.data(), 100, *w.model);
    EXPECT_EQ(w.model->tokens[0], 0);
    EXPECT_EQ(w.model->tokens[1], 99);
    EXPECT_EQ(w.model->tokens[2], 1);
  }
}

TEST(MatchFinder, LazyTieRuleDiffersForTextAndBinary) {
  // At 20 "abcd" matches position 0 (length 4); at 21 "bcde" matches
  // position 10, equally long and later.
  std::string s = "abcdQ01234bcdeR56789abcdeS";
  std::vector<uint8_t> data(s.begin(), s.end());
  Work text, binary;
  text.Put(data);
  binary.Put(data);
  FindMatchesText(text.bytes.data(), uint16_t(data.size()), *text.model);
  FindMatchesBinary(binary.bytes.data(), uint16_t(data.size()), *binary.model);
  EXPECT_EQ(text.model->tokens[20], 4);
  EXPECT_EQ(text.model->tokens[21], 20);
  EXPECT_EQ(binary.model->tokens[20], 0);
  EXPECT_EQ(binary.model->tokens[21], 4);
  EXPECT_EQ(binary.model->tokens[22], 11);
}

TEST(MatchFinder, LongBinaryRepeatsStayOutOfTheChains) {
  std::vector<uint8_t> x = test::RandomBytes(5000, 11);
  std::vector<uint8_t> data = x;
  data.insert(data.end(), x.begin(), x.end());
  data.insert(data.end(), x.begin() + 1000, x.begin() + 1020);
  Work text, binary;
  text.Put(data);
  binary.Put(data);
  FindMatchesText(text.bytes.data(), uint16_t(data.size()), *text.model);
  FindMatchesBinary(binary.bytes.data(), uint16_t(data.size()), *binary.model);
  ASSERT_EQ(binary.model->tokens[5000], 5000);
  EXPECT_EQ(binary.model->tokens[10000], 20);
  EXPECT_EQ(binary.model->tokens[10001], 9000);  // the first copy: the second was skipped
  EXPECT_EQ(text.model->tokens[10000], 20);
  EXPECT_EQ(text.model->tokens[10001], 4000);  // the nearest copy
}

TEST(MatchFinder, SlideLowersOrClearsPositions) {
  auto model = std::make_unique<MatchModel>();
  InitModel(*model);
  model->hashHeads[5] = 40000;
  model->hashHeads[6] = 100;
  model->hashHeads[ChainKeyCount - 1] = 32752;
  // The link of slot 0 and the last step kept for slot 32751.
  model->chainSteps[0] = 65503;
  model->chainSteps[8 * 32751 + 7] = 32751;
  SlideModel(*model);
  EXPECT_EQ(model->hashHeads[5], 40000 - 32752);
  EXPECT_EQ(model->hashHeads[6], 0);
  EXPECT_EQ(model->hashHeads[ChainKeyCount - 1], 0);
  EXPECT_EQ(model->chainSteps[0], 32751);
  EXPECT_EQ(model->chainSteps[8 * 32751 + 7], 0);
}

// Sets lengths, assigns codes; returns (symbol, stream-order code) sorted.
std::vector<std::pair<int, unsigned>> Assign(const std::vector<uint16_t>& lengths) {
  CodeTable t;
  t.Init(uint16_t(lengths.size()));
  for (size_t s = 0; s < lengths.size(); ++s) t.slots[s].length = lengths[s];
  t.AssignCodes();
  std::vector<std::pair<int, unsigned>> r;
  for (int k = 0; k <= t.last; ++k) r.push_back({t.slots[k].symbol, t.slots[k].weightOrCode});
  return r;
}

TEST(CodeTables, AssignmentExamples) {
  // Codes in stream order read as numbers with the first bit lowest.
  std::vector<std::pair<int, unsigned>> a = Assign({1, 2, 2});
  EXPECT_EQ(a, (std::vector<std::pair<int, unsigned>>{{2, 0b00}, {1, 0b10}, {0, 0b1}}));
  std::vector<std::pair<int, unsigned>> b = Assign({3, 3, 3, 3, 2, 2});
  EXPECT_EQ(b, (std::vector<std::pair<int, unsigned>>{
                   {2, 0b000}, {3, 0b100}, {0, 0b010}, {1, 0b110}, {5, 0b01}, {4, 0b11}}));

  CodeTable w;
  w.Init(3);
  w.slots[0].weightOrCode = 5;
  w.slots[1].weightOrCode = 3;
  w.slots[2].weightOrCode = 3;
  ASSERT_TRUE(w.BuildCodes());
  EXPECT_EQ(w.slots[0].length, 1);
  EXPECT_EQ(w.slots[1].length, 2);
  EXPECT_EQ(w.slots[2].length, 2);

  CodeTable one;
  one.Init(10);
  one.slots[4].weightOrCode = 9;
  ASSERT_TRUE(one.BuildCodes());
  EXPECT_EQ(one.count, 5);
  EXPECT_EQ(one.slots[4].length, 1);
  EXPECT_EQ(one.slots[4].weightOrCode, 0);
}

TEST(CodeTables, FindCodeAtTheRangeEdges) {
  RangeTable lengths, distances;
  lengths.InitLengths();
  distances.InitDistances();
  EXPECT_EQ(lengths.FindCode(450), 30u);
  EXPECT_EQ(lengths.FindCode(387), 30u);
  EXPECT_EQ(lengths.FindCode(386), 29u);
  EXPECT_EQ(lengths.FindCode(3), 0u);
  EXPECT_EQ(lengths.FindCode(32752), 30u);
  EXPECT_EQ(distances.FindCode(32768), 29u);
  EXPECT_EQ(distances.FindCode(32769), 30u);
  EXPECT_EQ(distances.FindCode(65501), 30u);
  EXPECT_EQ(distances.FindCode(1), 0u);
  for (unsigned v = 3; v <= 450; ++v) ASSERT_EQ(LengthCodeCache[v], lengths.FindCode(uint16_t(v)));
  for (unsigned v = 1; v <= 1024; ++v) ASSERT_EQ(DistanceCodeCache[v], distances.FindCode(uint16_t(v)));
}

// The probe of the code lengths from the shortest upward over index tables
// of decodeSize entries, as a plain transcription.
int SlowDecode(const std::vector<uint16_t>& lengths, uint32_t bits) {
  CodeTable t;
  t.Init(uint16_t(lengths.size()));
  for (size_t s = 0; s < lengths.size(); ++s) t.slots[s].length = lengths[s];
  while (t.count > 0 && t.slots[t.count - 1].length == 0) --t.count;
  if (t.count == 0) return -1;
  t.AssignCodes();
  unsigned size = t.maxLength == 15 ? 32766 : 1u << t.maxLength;
  std::vector<int> symbolIndex(size, -1), lengthIndex(size, 0);
  for (int k = 0; k <= t.last; ++k) {
    if (t.slots[k].weightOrCode >= size) continue;
    symbolIndex[t.slots[k].weightOrCode] = t.slots[k].symbol;
    lengthIndex[t.slots[k].weightOrCode] = t.slots[k].length;
  }
  for (unsigned l = t.minLength; l <= t.maxLength; ++l) {
    unsigned index = bits & ((1u << l) - 1);
    if (index < size && lengthIndex[index] == int(l)) return symbolIndex[index];
  }
  return -1;
}

TEST(CodeTables, DecoderAcceptsExactlyTheAssignedCodes) {
  std::mt19937 rng(5);
  // Tables that keep their storage from round to round, as the decoder's
  // do from block to block: whatever the last table left must not count.
  CodeTable reused;
  RangeTable reusedLengths;
  for (int round = 0; round < 120; ++round) {
    std::vector<uint16_t> lengths(1 + rng() % 288);
    if (round == 0) {
      lengths.assign(256, 8);  // leaves a symbol in every first-level entry
    } else if (round == 1) {
      // The eleven-bit codes take more of the code space than a three-bit
      // code, so their second-level links sit under several first-level
      // prefixes, not only the all-zero one.
      lengths = {3, 3, 3, 3, 3, 3, 4, 5, 6, 7, 8};
      lengths.resize(275, 11);
    } else if (round % 2 == 0) {
      // A complete code from weights; skewed weights give codes longer than
      // the first level.
      CodeTable w;
      w.Init(uint16_t(lengths.size()));
      for (size_t s = 0; s < lengths.size(); ++s) {
        unsigned weight = round % 4 == 0 ? 1u << (rng() % 12) : rng() % 50;
        w.slots[s].weightOrCode = uint16_t(rng() % 3 ? weight : 0);
      }
      w.slots[0].weightOrCode = 1;
      if (!w.BuildCodes()) continue;
      for (size_t s = 0; s < lengths.size(); ++s) lengths[s] = s < w.count ? w.slots[s].length : 0;
    } else {
      // Any lengths, as a damaged header can give (over- and undersubscribed).
      for (auto& l : lengths) l = uint16_t(rng() % 3 ? rng() % 16 : 0);
    }
    CodeTable t;
    t.Init(uint16_t(lengths.size()));
    for (size_t s = 0; s < lengths.size(); ++s) t.slots[s].length = lengths[s];
    bool any = t.BuildDecoder();
    reused.Init(uint16_t(lengths.size()));
    for (size_t s = 0; s < lengths.size(); ++s) reused.slots[s].length = lengths[s];
    EXPECT_EQ(reused.BuildDecoder(), any);
    // The same lengths as a length table's, whose first level always takes
    // ten bits (the symbols it has no length for are not coded).
    reusedLengths.InitLengths();
    for (size_t s = 0; s < LengthSymbolCount; ++s)
      reusedLengths.slots[s].length = s < lengths.size() ? lengths[s] : 0;
    EXPECT_EQ(reusedLengths.BuildDecoder(), any);
    EXPECT_EQ(reusedLengths.PrimaryBits(), DecodeFirstLevelBits);
    for (int probe = 0; probe < 400; ++probe) {
      uint8_t bytes[16] = {};
      uint32_t bits = rng() & 0xFFFF;
      bytes[0] = uint8_t(bits);
      bytes[1] = uint8_t(bits >> 8);
      int expected = any ? SlowDecode(lengths, bits) : -1;
      for (const CodeTable* table : {&t, &reused}) {
        BitReader in(bytes);
        ASSERT_EQ(table->Decode(in), expected) << "round " << round << " bits " << bits;
        if (expected >= 0) {
          EXPECT_EQ(in.Position(), lengths[size_t(expected)]);
        }
      }
      BitReader in(bytes);
      ASSERT_EQ(reusedLengths.Decode(in), expected) << "round " << round << " bits " << bits;
    }
  }
}

TEST(CodeTables, FifteenBitCodesIndexBelowTheTableSize) {
  // Fibonacci weights give a code of 15 bits.
  CodeTable t;
  t.Init(16);
  unsigned a = 1, b = 1;
  for (int s = 0; s < 16; ++s) {
    t.slots[s].weightOrCode = uint16_t(a);
    unsigned c = a + b;
    a = b;
    b = c;
  }
  ASSERT_TRUE(t.BuildCodes());
  CodeTable d;
  d.Init(16);
  for (int s = 0; s < 16; ++s) d.slots[s].length = t.slots[s].length;
  ASSERT_TRUE(d.BuildDecoder());
  EXPECT_EQ(d.maxLength, 15);
  EXPECT_EQ(d.decodeSize, 32766);
  for (int s = 0; s < 16; ++s) {
    uint8_t bytes[16] = {uint8_t(t.slots[s].weightOrCode), uint8_t(t.slots[s].weightOrCode >> 8)};
    BitReader in(bytes);
    EXPECT_EQ(d.Decode(in), s);
  }
}

TEST(CodeLengthRuns, EightEqualAndLongZeroRuns) {
  CodeTable eight;
  eight.Init(8);
  for (int s = 0; s < 8; ++s) eight.slots[s].length = 5;
  CodeTable cl;
  cl.Init(19);
  CountLengthRuns(eight, cl);
  EXPECT_EQ(cl.slots[5].weightOrCode, 2);   // v, 16 (extra 3), v
  EXPECT_EQ(cl.slots[16].weightOrCode, 1);

  CodeTable zeros;
  zeros.Init(140);
  zeros.slots[139].length = 4;
  CodeTable cl2;
  cl2.Init(19);
  CountLengthRuns(zeros, cl2);
  EXPECT_EQ(cl2.slots[18].weightOrCode, 1);  // 138 zeros
  EXPECT_EQ(cl2.slots[0].weightOrCode, 1);   // then one
  EXPECT_EQ(cl2.slots[4].weightOrCode, 1);
}

// The decoded symbols of one block: (symbol, extra bits value) pairs, for
// reading the layout the encoder chose.
struct Event {
  int symbol;
  unsigned extra;
};
std::vector<Event> BlockEvents(const uint8_t* code, size_t size, unsigned& type) {
  std::vector<uint8_t> buffer(code, code + size);
  buffer.resize(size + 64, 0);
  BitReader peek(buffer.data());
  type = peek.Get(2);
  BitReader in(buffer.data());
  BlockTables tables;
  RangeTable& lengths = tables.lengths;
  RangeTable& distances = tables.distances;
  std::vector<Event> events;
  if (ReadBlockHeader(size, in, tables) != BlockStatus::Intact || type == 0) return events;
  for (;;) {
    int s = lengths.Decode(in);
    if (s < 0 || s == EndOfBlock) {
      events.push_back({s, 0});
      return events;
    }
    if (s < 256) {
      events.push_back({s, 0});
      continue;
    }
    const RangeEntry& lr = lengths.ranges[s - 257];
    events.push_back({s, in.Get(lr.extraBits)});
    int d = distances.Decode(in);
    events.push_back({d, d < 0 ? 0 : in.Get(distances.ranges[d].extraBits)});
  }
}

TEST(BlockEncoder, LongMatchAndFarDistanceUseCodeThirty) {
  std::vector<uint8_t> code(CodeBufferRoom);
  {
    // 452 bytes of 'a': a literal, then a match of 451 at distance 1.
    Work w;
    w.Put(std::vector<uint8_t>(452, 'a'));
    FindMatchesBinary(w.bytes.data(), 452, *w.model);
    ASSERT_EQ(w.model->tokens[1], 451);
    uint16_t size = EncodeBlock(w.block(), w.model->tokens, 452, code.data(), w.tables);
    unsigned type;
    std::vector<Event> e = BlockEvents(code.data(), size, type);
    EXPECT_EQ(type, unsigned(GroupedBlock));
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[0].symbol, 'a');
    EXPECT_EQ(e[1].symbol, 257 + 30);
    EXPECT_EQ(e[1].extra, 64u);
    EXPECT_EQ(e[2].symbol, 0);
    EXPECT_EQ(e[3].symbol, int(EndOfBlock));
  }
  {
    // A parse with a match of distance 40000 (into the history).
    Work w;
    std::vector<uint8_t> data(600, 'x');
    w.Put(data);
    std::memset(w.model->tokens, 0, sizeof(w.model->tokens));
    w.model->tokens[0] = 597;
    w.model->tokens[1] = 40000;
    uint16_t size = EncodeBlock(w.block(), w.model->tokens, 600, code.data(), w.tables);
    unsigned type;
    std::vector<Event> e = BlockEvents(code.data(), size, type);
    EXPECT_EQ(type, unsigned(DynamicBlock));
    ASSERT_GE(e.size(), 3u);
    EXPECT_EQ(e[0].symbol, 257 + 30);
    EXPECT_EQ(e[0].extra, 597u - 387u);
    EXPECT_EQ(e[1].symbol, 30);
    EXPECT_EQ(e[1].extra, 7231u);
  }
}

TEST(BlockEncoder, GroupedBelow530DynamicFrom530) {
  for (size_t n : {529u, 530u}) {
    std::vector<uint8_t> data(n, 'a');
    EncodedEntry entry = EncodeDensedEntry(data.data(), n);
    ASSERT_GT(entry.data.size(), 3u);
    EXPECT_EQ(entry.data[2] & 3, n == 529 ? 1 : 2) << n;
  }
}

TEST(BlockEncoder, GroupedHeaderIs83Bits) {
  std::vector<uint8_t> code(CodeBufferRoom);
  Work w;
  w.Put(std::vector<uint8_t>(40, 'q'));
  FindMatchesBinary(w.bytes.data(), 40, *w.model);
  uint16_t size = EncodeBlock(w.block(), w.model->tokens, 40, code.data(), w.tables);
  BitReader in(code.data());
  BlockTables tables;
  ASSERT_EQ(ReadBlockHeader(size, in, tables), BlockStatus::Intact);
  EXPECT_EQ(in.Position(), 83u);
}

TEST(BlockEncoder, TooDeepCodesGiveAStoredBlock) {
  // With EndOfBlock and the one length code at weight 1, literal weights
  // 2, 3, 5, 8, ... (a Fibonacci series) make the tree a chain 20 deep.
  std::vector<uint8_t> data;
  unsigned a = 1, b = 2;
  for (int k = 0; k < 19; ++k) {
    data.insert(data.end(), b, uint8_t('A' + k));
    unsigned c = a + b;
    a = b;
    b = c;
  }
  std::mt19937 rng(8);
  std::shuffle(data.begin(), data.end(), rng);
  data.insert(data.begin(), 3, 'Z');  // the bytes the one match covers
  Work w;
  w.Put(data);
  std::memset(w.model->tokens, 0, sizeof(w.model->tokens));
  w.model->tokens[0] = 3;  // one match, so the block is not stored for want of one
  w.model->tokens[1] = 1;
  std::vector<uint8_t> code(CodeBufferRoom);
  uint16_t size = EncodeBlock(w.block(), w.model->tokens, uint16_t(data.size()), code.data(),
                              w.tables);
  EXPECT_EQ(size, data.size() + 2);
  EXPECT_EQ(code[0], 0);
  EXPECT_EQ(code[1], 0);
  EXPECT_EQ(std::memcmp(code.data() + 2, data.data(), data.size()), 0);
}

TEST(BlockEncoder, BlockWithoutMatchIsStored) {
  std::vector<uint8_t> data = test::RandomBytes(300, 2);
  EncodedEntry entry = EncodeDensedEntry(data.data(), data.size());
  ASSERT_EQ(entry.data.size(), 304u);
  EXPECT_EQ(entry.data[0] | (entry.data[1] << 8), 302);
  EXPECT_EQ(entry.data[2], 0);
  EXPECT_EQ(entry.data[3], 0);
}

}  // namespace
}  // namespace kelvo
