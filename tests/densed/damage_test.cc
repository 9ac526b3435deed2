// Damaged entry data: every kind of damage gives a damaged result (or the
// bad code-length code result), never a crash, an access outside
// a buffer or a loop without end. Crafted blocks show each kind; random
// truncations and bit flips show the rest.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "densed/block_check.h"
#include "densed/memory_entry.h"
#include "densed/bit_stream.h"
#include "densed/block_decoder.h"
#include "densed/block_encoder.h"
#include "densed/code_table.h"
#include "grouped_match.h"
#include "test_data.h"

namespace kelvo {
namespace {

// A table holding the given lengths with their canonical codes in symbol
// order, to write crafted symbols with.
struct Codes {
  CodeTable table;
  explicit Codes(const std::vector<uint16_t>& lengths) {
    table.Init(uint16_t(lengths.size()));
    for (size_t s = 0; s < lengths.size(); ++s) table.slots[s].length = lengths[s];
    table.AssignSymbolCodes();
  }
};

// Writes one block's code bit field by bit field.
struct Craft {
  std::vector<uint8_t> code = std::vector<uint8_t>(70000, 0);
  BitWriter out{code.data()};
  void Put(unsigned value, unsigned n) {
    out.Put(value, n);
    out.Flush();
  }
  void Send(const Codes& c, unsigned symbol) { Put(c.table.Code(symbol), c.table.Length(symbol)); }
  // The PackedBlock: length word (with lengthBias added) and code.
  std::vector<uint8_t> Block(bool text = false, int lengthBias = 0) {
    size_t size = out.Finish();
    unsigned word = unsigned(int(size) + lengthBias) | (text ? 0x8000u : 0);
    std::vector<uint8_t> v(2 + size);
    v[0] = uint8_t(word);
    v[1] = uint8_t(word >> 8);
    std::copy(code.begin(), code.begin() + long(size), v.begin() + 2);
    return v;
  }
};

// A code-length table that gives every symbol a 5-bit code.
const std::vector<uint16_t> kFive(19, 5);

// DynamicBlock header start: counts and the code-length table lengths.
void DynamicHead(Craft& c, unsigned lengthCount, unsigned distanceCount) {
  c.Put(DynamicBlock, 2);
  c.Put(lengthCount - 257, 5);
  c.Put(distanceCount, 5);
  c.Put(19 - 4, 4);
  for (unsigned k = 0; k < 19; ++k) c.Put(5, 4);
}

// The LengthTable list giving 'a' and EndOfBlock length 1, count 257.
void LiteralAAndEnd(Craft& c, const Codes& cl) {
  c.Send(cl, 18);
  c.Put(97 - 11, 7);  // symbols 0..96
  c.Send(cl, 1);      // 'a'
  c.Send(cl, 18);
  c.Put(127, 7);  // 138 zeros: 98..235
  c.Send(cl, 18);
  c.Put(20 - 11, 7);  // 236..255
  c.Send(cl, 1);      // EndOfBlock
}

std::vector<uint16_t> AAndEndLengths() {
  std::vector<uint16_t> l(257, 0);
  l['a'] = 1;
  l[256] = 1;
  return l;
}

DecodedEntry Decode(const std::vector<uint8_t>& data, bool text = false) {
  return DecodeDensedEntry(data.data(), data.size(), text);
}

TEST(CraftedBlocks, ValidDynamicBlockWithRepeatsDecodes) {
  Codes cl(kFive);
  Craft c;
  DynamicHead(c, 257, 7);
  // Distances: 2, three zeros (17), then 16 repeating 2 (not 0) three times.
  c.Send(cl, 2);
  c.Send(cl, 17);
  c.Put(0, 3);
  c.Send(cl, 16);
  c.Put(0, 2);
  LiteralAAndEnd(c, cl);
  Codes lengths(AAndEndLengths());
  Codes distances({2, 0, 0, 0, 2, 2, 2});
  for (int k = 0; k < 12; ++k) c.Send(lengths, 'a');
  // A match: length code 0 (length 3) has no code here, so use literals
  // only plus the end; the distance table's four codes are still checked by
  // the header being accepted.
  c.Send(lengths, 256);
  DecodedEntry d = Decode(c.Block());
  EXPECT_EQ(d.result, CodecResult::Done);
  EXPECT_EQ(d.data, std::vector<uint8_t>(12, 'a'));
}

TEST(CraftedBlocks, RepeatAfterZeroRunRepeatsTheLastLength) {
  // LengthTable: 'a' 2, 16 zeros... then 16 must repeat 2 for the code to
  // hold the match symbols the block uses.
  Codes cl(kFive);
  Craft c;
  DynamicHead(c, 260, 1);
  c.Send(cl, 1);  // distance code 0: length 1
  c.Send(cl, 18);
  c.Put(97 - 11, 7);
  c.Send(cl, 2);  // 'a'
  c.Send(cl, 18);
  c.Put(138 - 11, 7);
  c.Send(cl, 18);
  c.Put(20 - 11, 7);  // up to 255
  c.Send(cl, 16);
  c.Put(0, 2);  // 256, 257, 258 get 2 (the last length given), not 0
  c.Send(cl, 0);  // 259
  std::vector<uint16_t> l(260, 0);
  l['a'] = 2;
  l[256] = l[257] = l[258] = 2;
  Codes lengths(l);
  Codes distances({1});
  c.Send(lengths, 'a');
  c.Send(lengths, 257);  // length 3
  c.Send(distances, 0);  // distance 1
  c.Send(lengths, 256);
  DecodedEntry d = Decode(c.Block());
  EXPECT_EQ(d.result, CodecResult::Done);
  EXPECT_EQ(d.data, std::vector<uint8_t>(4, 'a'));
}

// A GroupedBlock giving "aaaa" (a literal, then a match of length 3 at
// distance 1), with the ninth distance flag as given and trailing bytes
// after its code inside the block's length.
std::vector<uint8_t> GroupedAs(bool ninthFlag, size_t trailingBytes) {
  RangeTable lt, dt;
  lt.InitLengths();
  dt.InitDistances();
  for (unsigned s = 96; s < 100; ++s) lt.slots[s].weightOrCode = 100;
  for (unsigned s = 256; s < 260; ++s) lt.slots[s].weightOrCode = 100;
  lt.slots[256].weightOrCode = 10;
  for (unsigned s = 0; s < 4; ++s) dt.slots[s].weightOrCode = 100;
  lt.BuildCodes();
  dt.BuildCodes();
  Craft c;
  c.Put(GroupedBlock, 2);
  for (unsigned g = 0; g < 72; ++g) c.Put(g == 24 || g == 64 ? 1 : 0, 1);
  for (unsigned g = 0; g < 9; ++g) c.Put(g == 0 || (g == 8 && ninthFlag) ? 1 : 0, 1);
  c.Put(lt.Code('a'), lt.Length('a'));
  c.Put(lt.Code(257), lt.Length(257));  // length 3
  c.Put(dt.Code(0), dt.Length(0));       // distance 1
  c.Put(lt.Code(256), lt.Length(256));
  std::vector<uint8_t> v = c.Block(false, int(trailingBytes));
  v.insert(v.end(), trailingBytes, 0xA5);
  return v;
}

TEST(CraftedBlocks, NinthDistanceFlagAndTrailingBytesChangeNothing) {
  const std::vector<uint8_t> expected(4, 'a');
  for (bool ninth : {false, true}) {
    for (size_t trailing : {0u, 7u}) {
      DecodedEntry d = Decode(GroupedAs(ninth, trailing));
      EXPECT_EQ(d.result, CodecResult::Done) << ninth << " " << trailing;
      EXPECT_EQ(d.data, expected) << ninth << " " << trailing;
    }
  }
}

// Decoder-side streams over entry data whose output write fails on zero
// bytes, as the block I/O's CheckAndWrite does (a failed write: disk full).
class StrictSink final : public DensedStreams {
 public:
  explicit StrictSink(const std::vector<uint8_t>& data) : data_(data) {}
  StreamStatus ReadSource(uint8_t*, size_t, size_t& got, uint16_t&) override {
    got = 0;
    return StreamStatus::Failed;
  }
  StreamStatus UnreadSourceByte() override { return StreamStatus::Failed; }
  StreamStatus WriteLengthWord(const uint8_t*) override { return StreamStatus::Failed; }
  StreamStatus WriteCode(uint8_t*, size_t) override { return StreamStatus::Failed; }
  StreamStatus ReadLengthWord(uint8_t* word) override {
    std::memcpy(word, data_.data() + at_, 2);
    at_ += 2;
    return StreamStatus::Ok;
  }
  StreamStatus ReadCode(uint8_t* buffer, size_t n, size_t& got) override {
    std::memcpy(buffer, data_.data() + at_, n);
    at_ += n;
    got = n;
    return StreamStatus::Ok;
  }
  StreamStatus WriteOutput(const uint8_t* buffer, size_t n, uint16_t& check) override {
    if (n == 0) return StreamStatus::Failed;
    check = uint16_t(check + BlockCheck(buffer, n));
    out.insert(out.end(), buffer, buffer + n);
    return StreamStatus::Ok;
  }
  uint16_t Check(const uint8_t* buffer, size_t n) override { return BlockCheck(buffer, n); }
  void ProgressStart(int32_t) override {}
  void ProgressShow(double) override {}
  std::vector<uint8_t> out;

 private:
  const std::vector<uint8_t>& data_;
  size_t at_ = 0;
};

TEST(CraftedBlocks, EmptyBlocksWriteNothing) {
  // StoredBlocks of no bytes around one of "ab": no empty write reaches the
  // streams, and the check value covers "ab" only.
  std::vector<uint8_t> v = {2, 0, 0, 0, 4, 0, 0, 0, 'a', 'b', 2, 0x80, 0, 0};
  DensedDecoder decoder;
  StrictSink sink(v);
  uint16_t check = CheckStart;
  EXPECT_EQ(decoder.Decode(sink, uint32_t(v.size()), check, true), CodecResult::Done);
  EXPECT_EQ(std::string(sink.out.begin(), sink.out.end()), "ab");
  EXPECT_EQ(check, uint16_t(CheckStart + BlockCheck((const uint8_t*)"ab", 2)));
}

TEST(CraftedBlocks, TablesWithoutADecoderAreDamage) {
  // The symbol loop indexes both first levels with a fixed number of bits;
  // tables whose decoder was never built (or built with fewer first-level
  // bits) are refused before it looks anything up.
  std::vector<uint8_t> code(64, 0xFF);
  std::vector<uint8_t> work(DensedDecoder::WorkBufferRoom + WideCopyRoom, 0);
  RangeTable lengths, distances;
  lengths.InitLengths();
  distances.InitDistances();
  for (bool wide : {false, true}) {
    BitReader in(code.data());
    size_t outPos = BlockSize;
    uint16_t check = 0;
    EXPECT_EQ(DecodeBlock(8, in, outPos, code.data(), work.data(), distances, lengths, &check, wide),
              BlockStatus::Damaged);
    EXPECT_EQ(outPos, BlockSize);
  }
}

TEST(CraftedBlocks, StoredBlockIgnoresTheBitsAfterItsType) {
  std::vector<uint8_t> v = {7, 0, 0xFC, 0xFF, 'h', 'e', 'l', 'l', 'o'};
  DecodedEntry d = Decode(v);
  EXPECT_EQ(d.result, CodecResult::Done);
  EXPECT_EQ(std::string(d.data.begin(), d.data.end()), "hello");
}

std::vector<uint8_t> StoredBlockEntry(const std::vector<uint8_t>& bytes, bool text = false) {
  unsigned word = unsigned(bytes.size() + 2) | (text ? 0x8000u : 0);
  std::vector<uint8_t> v(4 + bytes.size(), 0);
  v[0] = uint8_t(word);
  v[1] = uint8_t(word >> 8);
  std::copy(bytes.begin(), bytes.end(), v.begin() + 4);
  return v;
}

TEST(CraftedBlocks, EachKindOfDamageIsReported) {
  Codes cl(kFive);
  std::vector<std::pair<const char*, std::vector<uint8_t>>> cases;

  cases.push_back({"length word past the entry", [] {
                     std::vector<uint8_t> v = StoredBlockEntry({1, 2, 3});
                     v[0] = uint8_t(v[0] + 1);
                     return v;
                   }()});
  cases.push_back({"one byte left for a length word", [] {
                     std::vector<uint8_t> v = StoredBlockEntry({1, 2, 3});
                     v.push_back(0);
                     return v;
                   }()});
  cases.push_back({"stored block past the block half",
                   StoredBlockEntry(std::vector<uint8_t>(32753, 'x'))});
  cases.push_back({"empty code", std::vector<uint8_t>{0, 0}});
  {
    Craft c;
    c.Put(3, 2);
    c.Put(0, 30);
    cases.push_back({"block type 3", c.Block()});
  }
  {
    // Grouped: only 'a'.. group 24 and EndOfBlock; all-zero distance flags
    // leave distance code 0 alone with the one-bit code 0; bits 1 match no
    // distance code.
    Craft c;
    c.Put(GroupedBlock, 2);
    for (unsigned g = 0; g < 72; ++g) c.Put(g == 24 || g == 64 || g == 65 ? 1 : 0, 1);
    for (unsigned g = 0; g < 9; ++g) c.Put(0, 1);
    std::vector<uint8_t> v = c.Block();
    // Follow with all one bits: whatever symbols they give, the code fails
    // or runs past its end.
    v.insert(v.end(), 40, 0xFF);
    v[0] = uint8_t(v.size() - 2);
    cases.push_back({"code matching no symbol", v});
  }
  {
    Craft c;
    DynamicHead(c, 257, 2);
    c.Send(cl, 1);
    c.Send(cl, 18);
    c.Put(0, 7);  // 11 zeros for a table of 2
    cases.push_back({"zero run past the count", c.Block()});
  }
  {
    Craft c;
    DynamicHead(c, 257, 4);
    c.Send(cl, 16);
    c.Put(0, 2);
    cases.push_back({"repeat before any length", c.Block()});
  }
  {
    Craft c;
    DynamicHead(c, 257, 4);
    c.Send(cl, 3);
    c.Send(cl, 16);
    c.Put(3, 2);  // 6 more for a table of 4
    cases.push_back({"repeat past the count", c.Block()});
  }
  {
    Craft c;
    DynamicHead(c, 257, 0);
    LiteralAAndEnd(c, cl);
    Codes lengths(AAndEndLengths());
    c.Send(lengths, 'a');
    c.Send(lengths, 256);
    cases.push_back({"distance count 0", c.Block()});
  }
  {
    Craft c;
    DynamicHead(c, 257, 3);
    c.Send(cl, 0);
    c.Send(cl, 0);
    c.Send(cl, 0);
    LiteralAAndEnd(c, cl);
    cases.push_back({"distance lengths all 0", c.Block()});
  }
  {
    Craft c;
    DynamicHead(c, 257, 1);
    c.Send(cl, 1);
    c.Send(cl, 18);
    c.Put(127, 7);
    c.Send(cl, 18);
    c.Put(127, 7);
    c.Send(cl, 0);
    cases.push_back({"length lengths all 0", c.Block()});
  }
  {
    // Grouped with group 7 of distances (codes 28..31) flagged: code 31
    // has a code, and a match using it is damage.
    Craft c;
    test::PutGroupedMatch([&](unsigned v, unsigned n) { c.Put(v, n); }, 31, 0, 15);
    cases.push_back({"distance code 31", c.Block()});
  }
  {
    // A match of distance 32753 at the first output position.
    Craft c;
    test::PutGroupedMatch([&](unsigned v, unsigned n) { c.Put(v, n); }, 29, 32753 - 24577, 13);
    cases.push_back({"match before the WorkBuffer", c.Block()});
  }
  {
    // A match longer than the block half.
    RangeTable lt, dt;
    lt.InitLengths();
    dt.InitDistances();
    for (unsigned s = 284; s < 288; ++s) lt.slots[s].weightOrCode = 100;
    lt.slots[256].weightOrCode = 10;
    dt.slots[0].weightOrCode = 100;
    lt.BuildCodes();
    dt.BuildCodes();
    Craft c;
    c.Put(GroupedBlock, 2);
    for (unsigned g = 0; g < 72; ++g) c.Put(g == 64 || g == 71 ? 1 : 0, 1);
    for (unsigned g = 0; g < 9; ++g) c.Put(g == 0 ? 1 : 0, 1);
    c.Put(lt.Code(287), lt.Length(287));
    c.Put(32767, 15);  // length 33154
    c.Put(dt.Code(0), dt.Length(0));
    c.Put(lt.Code(256), lt.Length(256));
    cases.push_back({"output past the block half", c.Block()});
  }
  {
    Craft c;
    c.Put(GroupedBlock, 2);
    for (unsigned g = 0; g < 81; ++g) c.Put(1, 1);
    cases.push_back({"code ends before EndOfBlock", c.Block(false, -5)});
  }
  cases.push_back({"text expanding past the block half",
                   StoredBlockEntry(std::vector<uint8_t>(20000, 10), true)});

  for (auto& [name, data] : cases) {
    SCOPED_TRACE(name);
    bool text = std::string(name).find("text") != std::string::npos;
    DecodedEntry d = Decode(data, text);
    EXPECT_EQ(d.result, CodecResult::Damaged);
  }
}

TEST(CraftedBlocks, BadCodeLengthCodeIsItsOwnResult) {
  // Code-length lengths that give only symbol 0 a code (length 1): a 1 bit
  // matches nothing.
  Craft c;
  c.Put(DynamicBlock, 2);
  c.Put(0, 5);
  c.Put(1, 5);
  c.Put(0, 4);  // four lengths: 16, 17, 18, 0
  c.Put(0, 4);
  c.Put(0, 4);
  c.Put(0, 4);
  c.Put(1, 4);
  c.Put(0xFFFF, 16);
  std::vector<uint8_t> data = c.Block();
  // The same block after a good one: decoding stops at it, with what came
  // before it restored.
  std::vector<uint8_t> after = {4, 0, 0, 0, 'o', 'k'};
  after.insert(after.end(), data.begin(), data.end());
  for (const auto& entry : {data, after}) {
    DecodedEntry d = Decode(entry);
    EXPECT_EQ(d.result, CodecResult::BadCodeLengthCode);
    EXPECT_EQ(std::string(d.data.begin(), d.data.end()), entry.size() == data.size() ? "" : "ok");
  }
}

// Decodes: it must end (done, damaged or a bad code-length code) with no
// more output than such data can give.
void DecodeSurvives(const std::vector<uint8_t>& data, bool text) {
  DecodedEntry d = DecodeDensedEntry(data.data(), data.size(), text);
  EXPECT_NE(d.result, CodecResult::StreamFailed);
  EXPECT_LE(d.data.size(), size_t(data.size()) * 64 + 65504);
}

TEST(RandomDamage, TruncationsAndBitFlipsNeverCrash) {
  std::vector<std::vector<uint8_t>> inputs = {
      test::TextBytes(40000, 1, true), test::RandomBytes(3000, 2, 8), std::vector<uint8_t>(500, 'k'),
      test::TextBytes(700, 3, false)};
  std::mt19937 rng(99);
  for (const auto& input : inputs) {
    EncodedEntry entry = EncodeDensedEntry(input.data(), input.size());
    const std::vector<uint8_t>& good = entry.data;
    for (int k = 0; k < 60; ++k) {
      std::vector<uint8_t> cut(good.begin(), good.begin() + long(rng() % good.size()));
      DecodeSurvives(cut, entry.isText);
    }
    for (int k = 0; k < 300; ++k) {
      std::vector<uint8_t> flipped = good;
      int flips = 1 + int(rng() % 4);
      for (int f = 0; f < flips; ++f) flipped[rng() % flipped.size()] ^= uint8_t(1u << (rng() % 8));
      DecodeSurvives(flipped, entry.isText);
    }
  }
  for (int k = 0; k < 300; ++k) {
    std::vector<uint8_t> junk = test::RandomBytes(2 + rng() % 3000, rng());
    if (k % 2) {
      unsigned word = unsigned(junk.size() - 2) | (rng() % 2 ? 0x8000u : 0);
      junk[0] = uint8_t(word);
      junk[1] = uint8_t(word >> 8);
      junk[2] = uint8_t((junk[2] & ~3u) | (1 + rng() % 2));  // a coded block type
    }
    DecodeSurvives(junk, true);
  }
}

}  // namespace
}  // namespace kelvo
