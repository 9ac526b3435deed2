// The fast engine against the slow step-by-step transcription: whole entries
// (parse, weights, code sort, block layout, bit stream) and the code-length
// builder on its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>

#include "densed/memory_entry.h"
#include "densed/code_table.h"
#include "densed/match_finder.h"
#include "densed/text_reduction.h"
#include "reference_encoder.h"
#include "shaped_data.h"
#include "test_data.h"

namespace kelvo {
namespace {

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
      {"structured", test::Structured(90000, 3)},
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

// Runs of z of every length from 1 to most, each ended by a byte that
// repeats what an earlier run of the same length was followed by, or not,
// so that the searches in the runs meet longer, shorter and equally long
// runs ending alike and otherwise.
std::vector<uint8_t> EveryRunLength(unsigned most, uint8_t z, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v;
  for (unsigned len = 1; len <= most; ++len) {
    for (int again = 0; again < 2; ++again) {
      v.insert(v.end(), len, z);
      unsigned tail = rng() % 4;
      for (unsigned k = 0; k < 1 + tail; ++k) v.push_back(uint8_t(z + 1 + (rng() % 2 ? len % 3 : k)));
    }
  }
  return v;
}

// Inputs made of runs of equal bytes: their searches take the run index
// instead of the chain walk, and must find what the walk finds.
TEST(Differential, RunsEqualTheTranscription) {
  std::vector<std::pair<const char*, std::vector<uint8_t>>> inputs = {
      {"machine code", test::CodeLike(3 * 32752 + 5000, 11)},
      {"bitmap", test::ImageLike(2 * 32752 + 900, 12)},
      {"every run length", EveryRunLength(200, 0, 13)},
      {"every run length of 0x41", EveryRunLength(120, 0x41, 14)},
  };
  // Zero-filled tables with a few entries: long runs of zeros ended by
  // small numbers, over more than two blocks.
  {
    std::mt19937 rng(15);
    std::vector<uint8_t> table(2 * 32752 + 3000, 0);
    for (size_t k = 0; k < table.size(); k += 1 + rng() % (rng() % 5 == 0 ? 2000 : 40))
      table[k] = uint8_t(1 + rng() % 3);
    inputs.push_back({"zero table", table});
  }
  // Runs about the lengths where the binary parse stops inserting (a match
  // that leaves 4096 or more positions), and one as long as a block.
  {
    std::vector<uint8_t> limits = test::RandomBytes(500, 16, 8);
    for (unsigned len : {4095u, 4096u, 4097u, 4098u, 4099u, 4100u, 32752u}) {
      limits.insert(limits.end(), len, uint8_t(len % 2 ? 0 : 0x33));
      std::vector<uint8_t> piece = test::RandomBytes(7, len, 4);
      limits.insert(limits.end(), piece.begin(), piece.end());
    }
    inputs.push_back({"runs about the skip length", limits});
  }
  // Runs across the ends of blocks, of the window and of the input: a run
  // of 7 (the history's byte) at the start, runs that cover the last bytes
  // of a block and go on into the next (zero and not), and a run up to the
  // last byte.
  {
    std::vector<uint8_t> cross = test::CodeLike(3 * 32752, 17);
    std::fill(cross.begin(), cross.begin() + 40, 7);
    std::fill(cross.begin() + 32752 - 9, cross.begin() + 32752 + 6, 0x5A);
    std::fill(cross.begin() + 2 * 32752 - 2, cross.begin() + 2 * 32752 + 30, 0);
    std::fill(cross.end() - 700, cross.end(), 0x5A);
    inputs.push_back({"runs across block ends", cross});
  }
  // A run with a long tail about a block back (one byte short of it, just
  // at it, one byte past it), and since then only runs of its byte with
  // other tails: the longest candidate is the walk's last or the one before.
  for (unsigned distance : {32751u, 32752u, 32753u, 32900u}) {
    for (unsigned between : {5u, 12u}) {
      std::vector<uint8_t> far = test::RandomBytes(2 * 32752 + 2000, 18 + distance, 200);
      for (auto& b : far) b = uint8_t(b + 20);
      const char tail[] = "ZZZZ far tail of the run";
      const size_t at = 32752 + 600 - distance;
      std::copy(tail, tail + sizeof tail, far.begin() + at);
      for (size_t k = at + 50; k < at + distance - 40; k += 397)
        std::fill(far.begin() + k, far.begin() + k + between, 'Z');
      std::copy(tail, tail + sizeof tail, far.begin() + at + distance);
      inputs.push_back({"longest candidate about a block back", far});
    }
  }
  // A run of 0x5A over the last bytes of a block and on into the next,
  // ended there by "TAIL", and later runs of 0x5A ended by the same tail,
  // as long as the crossing run's part in the next block plus one or two.
  // The positions that start those candidates were chained, as the last of
  // their block, under the hash of the bytes past the block, not of their
  // run: the walk of a run never meets them.
  {
    std::vector<uint8_t> cross = test::RandomBytes(32752 + 12000, 20, 64);
    const char tail[] = "TAIL of the crossing run";
    std::fill(cross.begin() + 32752 - 9, cross.begin() + 32752 + 6, 0x5A);
    std::copy(tail, tail + sizeof tail, cross.begin() + 32752 + 6);
    size_t at = 32752 + 3000;
    for (unsigned len : {7u, 8u, 12u, 10u}) {
      std::fill(cross.begin() + at, cross.begin() + at + len, 0x5A);
      cross[at + len] = 'Q';
      at += 400;
      std::fill(cross.begin() + at, cross.begin() + at + len, 0x5A);
      std::copy(tail, tail + sizeof tail, cross.begin() + at + len);
      at += 400;
    }
    inputs.push_back({"run across a block end, then its tail", cross});
  }
  // Text with runs of spaces and of rule characters: the text parse, its
  // reduced blocks and their space-filled tails in the history.
  {
    std::vector<uint8_t> lines = test::TextBytes(80000, 19, true);
    std::mt19937 rng(19);
    std::vector<uint8_t> text;
    for (uint8_t b : lines) {
      text.push_back(b);
      if (b == 10 && rng() % 3 == 0) text.insert(text.end(), 3 + rng() % 70, rng() % 3 ? ' ' : '=');
    }
    ASSERT_TRUE(IsTextBlock(text.data(), 32752));
    inputs.push_back({"text with runs", text});
  }
  for (auto& [name, input] : inputs) {
    SCOPED_TRACE(name);
    ExpectSameAsReference(input);
  }
}

// Three bytes with the hash h and the first two bytes b0, b1, if the hash
// allows them (the third then follows from the other two).
bool ThirdByteOfHash(uint32_t h, uint8_t b0, uint8_t b1, uint8_t& b2) {
  const uint8_t probe[3] = {b0, b1, 0};
  b2 = uint8_t(h - MatchHash(probe));
  const uint8_t triple[3] = {b0, b1, b2};
  return MatchHash(triple) == h;
}

// Triples of bytes, count of them with each of the hashes, taking turns
// among the four chain keys of a hash.
std::vector<std::array<uint8_t, 3>> CollidingTriples(const std::vector<uint32_t>& hashes, unsigned count,
                                                     uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<std::array<uint8_t, 3>> triples;
  for (uint32_t h : hashes) {
    unsigned found = 0;
    while (found < count) {
      std::array<uint8_t, 3> t{uint8_t(rng()), uint8_t(rng()), 0};
      if (!ThirdByteOfHash(h, t[0], t[1], t[2]) || ChainKey(t.data()) % 4 != found % 4) continue;
      triples.push_back(t);
      ++found;
    }
  }
  return triples;
}

// Changes bytes of v from `from` on until no position below to - 2 has the
// hash h (the third byte of such a position raised, then tested again).
void KeepHashAway(std::vector<uint8_t>& v, size_t from, size_t to, uint32_t h) {
  for (size_t q = from; q + 2 < to; ++q)
    while (MatchHash(v.data() + q) == h) v[q + 2] = uint8_t(v[q + 2] + 1);
}

// Inputs full of hash collisions, where a chain of one hash holds positions
// of other bytes: walks of a chain of finer keys must find what the walk of
// the hash's whole chain finds, with the same last candidate (the newest of
// the chain at or below a block back) and the last two positions of a block
// (hashed with the bytes past the block, now those of the next) examined.
TEST(Differential, HashCollisionsEqualTheTranscription) {
  std::vector<std::pair<const char*, std::vector<uint8_t>>> inputs;
  // Pieces of colliding triples in random order with repeats of earlier
  // stretches, over three blocks: most candidates of a walk are of other
  // bytes, and matches of every distance reach across the block back.
  for (unsigned hashes : {1u, 6u}) {
    std::mt19937 rng(30 + hashes);
    std::vector<uint32_t> chosen;
    for (unsigned k = 0; k < hashes; ++k) chosen.push_back(rng() % HashSize);
    const auto triples = CollidingTriples(chosen, hashes == 1 ? 24 : 12, 31);
    std::vector<uint8_t> v;
    while (v.size() < 3 * 32752 + 1000) {
      if (v.size() > 100 && rng() % 6 == 0) {
        const size_t length = 3 + rng() % 20;
        const size_t from = v.size() - 1 - rng() % std::min<size_t>(v.size() - 1, 40000);
        for (size_t k = 0; k < length; ++k) v.push_back(v[from + k]);
      } else {
        const auto& t = triples[rng() % triples.size()];
        v.insert(v.end(), t.begin(), t.begin() + 1 + rng() % 3);
      }
    }
    inputs.push_back({hashes == 1 ? "triples of one hash" : "triples of six hashes", v});
  }
  // A block back: a piece whose only candidate lies beyond the block back,
  // alone or behind a newer position of its hash with other bytes (which
  // then is the last candidate, and the piece is coded as literals).
  for (bool newer : {false, true}) {
    std::vector<uint8_t> v = test::CodeLike(2 * 32752, 33 + newer);
    const uint8_t piece[] = {0x31, 0xC9, 0x8B, 0x45, 0xF8, 0x89, 0x04, 0x24, 0xE8, 0x11};
    const uint32_t h = MatchHash(piece);
    KeepHashAway(v, 0, v.size(), h);
    std::copy(std::begin(piece), std::end(piece), v.begin() + 10);
    if (newer) {
      const auto other = CollidingTriples({h}, 4, 34);
      for (const auto& t : other) {
        if (ChainKey(t.data()) == ChainKey(piece)) continue;
        std::copy(t.begin(), t.end(), v.begin() + 500);
        break;
      }
    }
    std::copy(std::begin(piece), std::end(piece), v.begin() + 32752 + 1000);
    KeepHashAway(v, 32752 + 1000 + sizeof piece - 2, v.size(), h);
    inputs.push_back({newer ? "beyond a block back, a newer other" : "beyond a block back", v});
  }
  // A full block whose last byte b was chained under (b, 0, 0), the bytes
  // past the block, and the next block starting with c, d of the same hash:
  // the piece b, c, d, ... then also stands earlier in the first block and
  // later in the second, as long, ended differently, and longer. (A repeat
  // ends each block, so that its last positions go into the chains.)
  for (unsigned keys = 0; keys < 2; ++keys) {
    const uint8_t b = 0x8B;
    const uint8_t zeros[3] = {b, 0, 0};
    const uint32_t h = MatchHash(zeros);
    std::array<uint8_t, 3> edge{};
    for (unsigned c = 1; c < 256; ++c) {
      edge = {b, uint8_t(c), 0};
      if (ThirdByteOfHash(h, b, uint8_t(c), edge[2]) &&
          (ChainKey(edge.data()) == ChainKey(zeros)) == (keys == 1))
        break;
    }
    ASSERT_EQ(MatchHash(edge.data()), h);
    std::vector<uint8_t> v = test::CodeLike(3 * 32752 + 6000, 35 + keys);
    std::vector<uint8_t> piece = {b, edge[1], edge[2], 0x45, 0xFC, 0x89, 0x14, 0x24, 0x90, 0x7F};
    auto put = [&](size_t at, uint8_t after) {
      std::copy(piece.begin(), piece.end(), v.begin() + at);
      v[at + piece.size()] = after;
    };
    for (size_t end : {size_t(32752), size_t(2 * 32752)}) {
      std::copy(v.begin() + 5000, v.begin() + 5030, v.begin() + end - 31);
      put(5030, 'P');          // older than the edge, as long
      put(end - 1, 'Q');       // the edge: the last byte of the block
      put(end + 2000, 'R');    // finds both: the edge is the newer
      put(end + 3000, 'Q');    // longer at the edge
      piece.push_back(uint8_t(end));
    }
    inputs.push_back({keys == 1 ? "a block's last byte, one key" : "a block's last byte, other keys", v});
  }
  for (auto& [name, input] : inputs) {
    SCOPED_TRACE(name);
    ExpectSameAsReference(input);
  }
}

TEST(Differential, ManySmallBlocks) {
  for (uint32_t seed = 0; seed < 40; ++seed) {
    SCOPED_TRACE(seed);
    size_t n = 20 + seed * 37;
    ExpectSameAsReference(seed % 2 ? test::Structured(n, seed) : test::TextBytes(n, seed, seed % 4 == 0));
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

// The code table's order of the slots of these lengths, and their codes,
// against the transcription's.
::testing::AssertionResult SortEqualsTranscription(const std::vector<uint16_t>& lengths) {
  CodeTable table;
  table.Init(uint16_t(lengths.size()));
  for (size_t s = 0; s < lengths.size(); ++s) table.slots[s].length = lengths[s];
  table.AssignCodes();
  int last;
  std::vector<reference::Slot> sorted = reference::AssignCodes(lengths, last);
  if (table.last != last)
    return ::testing::AssertionFailure() << "last slot " << table.last << ", not " << last;
  for (int k = 0; k <= last; ++k) {
    if (table.slots[k].symbol != sorted[size_t(k)].symbol)
      return ::testing::AssertionFailure() << "slot " << k << " holds symbol "
                                           << table.slots[k].symbol << ", not "
                                           << sorted[size_t(k)].symbol;
    if (sorted[size_t(k)].length <= 15 && table.slots[k].weightOrCode != sorted[size_t(k)].code)
      return ::testing::AssertionFailure() << "slot " << k << " has code "
                                           << table.slots[k].weightOrCode << ", not "
                                           << sorted[size_t(k)].code;
  }
  return ::testing::AssertionSuccess();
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
    ASSERT_TRUE(SortEqualsTranscription(lengths)) << round;
  }
}

// Slots of one length, and a few lengths each held by long stretches of
// slots, for every count of slots: the sort meets ranges whose keys all have
// one length at every size (and orders those of up to 64 keys from a table).
TEST(Differential, SortOfRangesOfOneLengthEqualsTheTranscription) {
  struct Shape {
    const char* name;
    uint16_t (*length)(unsigned slot, unsigned count);
  };
  const Shape shapes[] = {
      {"one length", [](unsigned, unsigned) { return uint16_t(7); }},
      {"two halves", [](unsigned s, unsigned n) { return uint16_t(s < n / 2 ? 3 : 9); }},
      {"three stretches", [](unsigned s, unsigned n) { return uint16_t(s < n / 3 ? 12 : s < 2 * n / 3 ? 5 : 8); }},
      {"one odd slot", [](unsigned s, unsigned n) { return uint16_t(s == n / 2 ? 2 : 10); }},
      {"every fourth", [](unsigned s, unsigned) { return uint16_t(s % 4 == 0 ? 6 : 4); }},
  };
  for (const Shape& shape : shapes) {
    for (unsigned count = 1; count <= 290; ++count) {
      std::vector<uint16_t> lengths(count);
      for (unsigned s = 0; s < count; ++s) lengths[s] = shape.length(s, count);
      ASSERT_TRUE(SortEqualsTranscription(lengths)) << shape.name << " " << count;
    }
  }
}

}  // namespace
}  // namespace kelvo
