// The fast engine against the slow step-by-step transcription: whole entries
// (parse, weights, code sort, block layout, bit stream) and the code-length
// builder on its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "densed/memory_entry.h"
#include "densed/code_table.h"
#include "densed/text_reduction.h"
#include "reference_encoder.h"
#include "test_data.h"

namespace kelvo {
namespace {

std::vector<uint8_t> Structured(size_t n, uint32_t seed) {
  // Records with repeated fields, runs and noise: many chains, ties and
  // long matches in one input.
  std::mt19937 rng(seed);
  std::vector<uint8_t> v;
  while (v.size() < n) {
    switch (rng() % 5) {
      case 0:
        v.insert(v.end(), 3 + rng() % 300, uint8_t(rng() % 4));
        break;
      case 1:
        for (int k = 0; k < 20; ++k) v.push_back(uint8_t("RECORD-0123456789"[rng() % 17]));
        break;
      case 2:
        if (v.size() > 100) {
          size_t from = rng() % (v.size() - 50);
          size_t len = 3 + rng() % 40;
          for (size_t k = 0; k < len; ++k) v.push_back(v[from + k]);
        }
        break;
      case 3:
        for (int k = 0; k < 8; ++k) v.push_back(uint8_t(rng()));
        break;
      default:
        v.push_back(uint8_t('a' + rng() % 3));
    }
  }
  v.resize(n);
  return v;
}

void ExpectSameAsReference(const std::vector<uint8_t>& input) {
  uint16_t refCheck;
  bool refText;
  std::vector<uint8_t> expected = reference::EncodeEntry(input, refCheck, refText);
  EncodedEntry entry = EncodeDensedEntry(input.data(), input.size());
  EXPECT_EQ(entry.isText, refText);
  EXPECT_EQ(entry.checkValue, refCheck);
  ASSERT_EQ(entry.data.size(), expected.size());
  EXPECT_TRUE(entry.data == expected);
}

TEST(Differential, EntriesEqualTheTranscription) {
  std::vector<std::pair<const char*, std::vector<uint8_t>>> inputs = {
      {"crlf text", test::TextBytes(70000, 1, true)},
      {"lf text", test::TextBytes(40000, 2, false)},
      {"structured", Structured(90000, 3)},
      {"small alphabet", test::RandomBytes(33000, 4, 3)},
      {"random", test::RandomBytes(5000, 5)},
      {"sevens", std::vector<uint8_t>(32752 + 600, 7)},
  };
  // A long run followed by a repeat of what came before the run (4096 skip).
  std::vector<uint8_t> skip = test::RandomBytes(3000, 6, 16);
  skip.insert(skip.end(), 9000, 'z');
  std::vector<uint8_t> head(skip.begin(), skip.begin() + 3000);
  skip.insert(skip.end(), head.begin(), head.end());
  inputs.push_back({"long run", skip});
  // Runs of one byte of every length between short random pieces, some
  // ending a block: long chains of consecutive positions, taken a stretch at
  // a time by the fast search.
  {
    std::mt19937 rng(9);
    std::vector<uint8_t> runs;
    while (runs.size() < 70000) {
      size_t piece = 1 + rng() % 12;
      for (size_t k = 0; k < piece; ++k) runs.push_back(uint8_t(rng() % 4));
      runs.insert(runs.end(), 1 + rng() % (rng() % 8 == 0 ? 900 : 40), uint8_t(rng() % 3 == 0 ? 1 : 0));
    }
    runs.resize(32752 + 20000);
    std::fill(runs.begin() + 32752 - 300, runs.begin() + 32752, 0);  // a run up to the cap
    std::fill(runs.end() - 500, runs.end(), 0);
    inputs.push_back({"runs", runs});
  }
  // CR LF text whose CR of one pair is the last byte of a full block.
  std::vector<uint8_t> cut = test::TextBytes(32751, 7, true);
  cut.back() = 'x';
  cut[cut.size() - 2] = 'x';
  cut.push_back(13);
  cut.push_back(10);
  std::vector<uint8_t> more = test::TextBytes(9000, 8, true);
  cut.insert(cut.end(), more.begin(), more.end());
  ASSERT_TRUE(IsTextBlock(cut.data(), 32752));
  ASSERT_EQ(cut[32751], 13);
  inputs.push_back({"cr at the cut", cut});
  for (auto& [name, input] : inputs) {
    SCOPED_TRACE(name);
    ExpectSameAsReference(input);
  }
}

TEST(Differential, ManySmallBlocks) {
  for (uint32_t seed = 0; seed < 40; ++seed) {
    SCOPED_TRACE(seed);
    size_t n = 20 + seed * 37;
    ExpectSameAsReference(seed % 2 ? Structured(n, seed) : test::TextBytes(n, seed, seed % 4 == 0));
  }
}

TEST(Differential, CodeLengthsAndCodesEqualTheTranscription) {
  std::mt19937 rng(7);
  for (int round = 0; round < 300; ++round) {
    unsigned count = 2 + rng() % 287;
    std::vector<uint16_t> weights(count, 0);
    for (auto& w : weights) {
      switch (round % 4) {
        case 3: w = 0; break;  // Fibonacci weights below: too deep
        case 0: w = uint16_t(rng() % 4 == 0 ? 0 : rng() % 100); break;
        case 1: w = uint16_t(rng() % 3); break;  // many ties
        default: w = uint16_t(rng() % 2 ? 1u << (rng() % 8) : 0); break;  // deep trees
      }
    }
    weights[rng() % count] = 1;
    if (round % 4 == 3) {
      uint16_t a = 1, b = 1;
      for (int k = 0; k < 20; ++k) {
        weights[rng() % count] = a;
        uint16_t c = uint16_t(a + b);
        a = b;
        b = c;
      }
    }
    std::vector<uint16_t> expectedLengths = reference::BuildLengths(weights);
    CodeTable table;
    table.Init(uint16_t(count));
    for (unsigned s = 0; s < count; ++s) table.slots[s].weightOrCode = weights[s];
    bool fits = table.BuildCodes();
    unsigned lowered = count;
    while (weights[lowered - 1] == 0) --lowered;
    ASSERT_EQ(table.count, lowered);
    expectedLengths.resize(lowered);
    int last;
    std::vector<reference::Slot> sorted = reference::AssignCodes(expectedLengths, last);
    EXPECT_EQ(fits, sorted[0].length <= 15);
    for (unsigned s = 0; s < lowered; ++s) ASSERT_EQ(table.slots[s].length, expectedLengths[s]);
    if (!fits) continue;
    for (int k = 0; k <= last; ++k) ASSERT_EQ(table.slots[sorted[k].symbol].weightOrCode, sorted[k].code);
  }
}

// Any code lengths, as a block header can give them: complete, incomplete
// and oversubscribed sets with long runs of equal lengths, and lengths too
// large for a code (some just below and above 32, where the sort changes its
// form of key). The sort leaves equal lengths in the transcription's order
// and the codes follow.
TEST(Differential, SortOfAnyLengthsEqualsTheTranscription) {
  std::mt19937 rng(23);
  for (int round = 0; round < 25000; ++round) {
    unsigned count = 1 + rng() % 290;
    std::vector<uint16_t> lengths(count);
    unsigned kinds = 1 + rng() % 16;
    for (auto& l : lengths) {
      switch (round % 5) {
        case 0: l = uint16_t(rng() % 16); break;
        case 1: l = uint16_t(rng() % 3 ? 0 : 1 + rng() % kinds); break;
        case 2: l = uint16_t(rng() % 2 ? 8 : rng() % kinds); break;
        case 3: l = uint16_t(rng() % 8 ? rng() % 16 : 200 + rng() % 100); break;
        default: l = uint16_t(rng() % 8 ? 26 + rng() % 6 : 26 + rng() % 8); break;
      }
    }
    CodeTable table;
    table.Init(uint16_t(count));
    for (unsigned s = 0; s < count; ++s) table.slots[s].length = lengths[s];
    table.AssignCodes();
    int last;
    std::vector<reference::Slot> sorted = reference::AssignCodes(lengths, last);
    ASSERT_EQ(table.last, last) << round;
    for (int k = 0; k <= last; ++k) {
      ASSERT_EQ(table.slots[k].symbol, sorted[size_t(k)].symbol) << round << " " << k;
      if (sorted[size_t(k)].length <= 15) {
        ASSERT_EQ(table.slots[k].weightOrCode, sorted[size_t(k)].code) << round << " " << k;
      }
    }
  }
}

}  // namespace
}  // namespace kelvo
