// Huffman code tables: symbol weights to code lengths (with the format's
// exact merging order), code lengths to canonical codes (with the format's
// exact sort), and code lengths to a decoding table. RangeTable adds the
// ranges that map a match length or distance to its code and extra bits.
#pragma once
#include <cstddef>
#include <cstdint>
#include <array>
#include <vector>

#include "densed/bit_stream.h"

namespace kelvo {

constexpr int CodeSlotCount = 290;  // symbols 0..289; at most 288 are used
constexpr int MaxCodeLength = 15;
constexpr uint16_t EndOfBlock = 256;
constexpr uint16_t LengthSymbolCount = 288;
constexpr uint16_t DistanceSymbolCount = 32;
constexpr uint16_t CodeLengthSymbolCount = 19;
constexpr uint16_t FirstLengthSymbol = 257;
// Stream bits that index the first level of a decoding table. A RangeTable's
// first level always has this many, so its index mask is a constant.
constexpr unsigned DecodeFirstLevelBits = 10;

struct CodeSlot {
  uint16_t weightOrCode;  // weight while building, then the reversed code
  uint16_t length;        // code length in bits, 0 = no code
  int16_t symbol;         // next leaf of the group, then the slot's symbol
  uint16_t next;          // next element of the working list
};

// One entry of the decoding table: a symbol with its code length, a link to
// a second-level table, or no code.
using DecodeEntry = uint32_t;

// Decoding table entry values of plain symbols: the symbol in bits 16..31.
inline constexpr std::array<DecodeEntry, CodeSlotCount> PlainEntryValues = [] {
  std::array<DecodeEntry, CodeSlotCount> values{};
  for (int s = 0; s < CodeSlotCount; ++s) values[s] = DecodeEntry(s) << 16;
  return values;
}();

class CodeTable {
 public:
  CodeTable() = default;
  virtual ~CodeTable() = default;
  CodeTable(const CodeTable&) = delete;
  CodeTable& operator=(const CodeTable&) = delete;

  void Init(uint16_t symbolCount);
  void Done();

  virtual void EncodeSymbol(BitWriter& out, unsigned symbol) const;

  // Code lengths from the weights (the tree of the format's merging order).
  void BuildLengths();
  // BuildLengths, then AssignSymbolCodes.
  bool BuildCodes();
  // Canonical codes for the slots' lengths, the slots left in symbol order.
  // False when a code would be longer than 15 bits.
  bool AssignSymbolCodes();
  // Sorts the slots longest code first and gives them canonical codes.
  void AssignCodes();
  // The same order and codes without moving the slots: key[k] holds the
  // length (high half) and symbol (low half) of the k-th slot of that order,
  // code[k] its code. Sets last, minLength and maxLength; returns last.
  int SortCodes(uint32_t* key, uint16_t* code);
  // Decoding table from the slots' lengths. False when no symbol has a code
  // (the table is unusable; the caller treats that as damage).
  bool BuildDecoder();

  // Inline forms for the hot loops.
  uint16_t Code(unsigned symbol) const { return slots[symbol].weightOrCode; }
  uint16_t Length(unsigned symbol) const { return slots[symbol].length; }
  // The symbol whose code starts at the reader's position, consuming it, or
  // -1 (nothing consumed) when the bits start no code.
  int Decode(BitReader& in) const {
    uint64_t bits = in.Peek();
    DecodeEntry e = lookup_[bits & primaryMask_];
    if (e & (EntryLink | EntryNone)) {
      if (e & EntryNone) return -1;
      e = lookup_[(e >> 16) + ((bits >> primaryBits_) & LinkMask(e))];
      if (e & EntryNone) return -1;
    }
    in.Skip(e & 0xFF);
    return int(e >> 16);
  }
  // Raw lookup for decoders that keep the bits themselves: entry for bits.
  DecodeEntry Lookup(uint64_t bits) const {
    DecodeEntry e = lookup_[bits & primaryMask_];
    if ((e & (EntryLink | EntryNone)) == EntryLink) {
      e = lookup_[(e >> 16) + ((bits >> primaryBits_) & LinkMask(e))];
    }
    return e;
  }
  // The table for decoders that keep the bits themselves.
  const DecodeEntry* LookupTable() const { return lookup_.data(); }
  unsigned PrimaryBits() const { return primaryBits_; }
  // The index mask of the second-level table a link entry points to.
  static uint64_t LinkMask(DecodeEntry link) { return (uint64_t(1) << (link & 0xFF)) - 1; }

  // Entry layout: bits 0..7 the code length, bits 16..31 the symbol (or
  // the base of a resolved range). A link has the offset of its second-level
  // table in bits 16..31 and the bits that index it in bits 0..7.
  static constexpr DecodeEntry EntryLink = 0x100;
  static constexpr DecodeEntry EntryNone = 0x200;
  // Set by RangeTable::BuildDecoder: EndOfBlock, and a match length or
  // distance range whose base is in bits 16..31. A range's bits 0..7 hold
  // its code length plus its extra bits (all it takes from the stream) and
  // bits 12..15 the code length, so the extra bits are the stream bits
  // between the two.
  static constexpr DecodeEntry EntryEnd = 0x400;
  static constexpr DecodeEntry EntryRange = 0x800;

  CodeSlot slots[CodeSlotCount];
  uint16_t count = 0;
  int16_t last = -1;
  uint8_t minLength = 0;
  uint8_t maxLength = 0;
  uint16_t decodeSize = 0;

 protected:
  // What the decoding table holds for each symbol (without its code
  // length): here the symbol in bits 16..31.
  const DecodeEntry* entryValues_ = PlainEntryValues.data();

  // The fewest bits the first level is indexed by; otherwise it takes only
  // as many as the longest code (at most DecodeFirstLevelBits). A RangeTable
  // sets DecodeFirstLevelBits, so its first level always has that many.
  unsigned firstLevelBits_ = 0;

  std::vector<DecodeEntry> lookup_;

 private:
  bool FillDecoder();

  unsigned primaryBits_ = 0;
  uint64_t primaryMask_ = 0;
};

struct RangeEntry {
  uint8_t code;
  uint8_t extraBits;
  uint16_t base;
};
using RangeEntries = std::array<RangeEntry, 32>;

// The ranges of match lengths and of distances: entry c covers the values
// from its base up to the next entry's base minus 1, sent as code c and the
// value minus the base in extraBits bits. Entry 31 only bounds the search.
inline constexpr RangeEntries LengthRanges = [] {
  RangeEntries r{};
  for (int c = 0; c < 32; ++c) r[c] = {uint8_t(c), 0, 0xFFFF};
  uint16_t base = 3;
  for (int c = 0; c < 28; ++c) {
    uint8_t extra = uint8_t(c < 8 ? 0 : (c - 4) / 4);
    r[c].extraBits = extra;
    r[c].base = base;
    base = uint16_t(base + (1u << extra));
  }
  r[28] = {28, 6, 259};
  r[29] = {29, 6, 323};
  r[30] = {30, 15, 387};
  return r;
}();
inline constexpr RangeEntries DistanceRanges = [] {
  RangeEntries r{};
  for (int c = 0; c < 32; ++c) r[c] = {uint8_t(c), 0, 0xFFFF};
  uint32_t base = 1;
  for (int c = 0; c < 30; ++c) {
    uint8_t extra = uint8_t(c < 4 ? 0 : c / 2 - 1);
    r[c].extraBits = extra;
    r[c].base = uint16_t(base);
    base += 1u << extra;
  }
  r[30] = {30, 15, 32769};
  return r;
}();

// The code (0..30) of a value: the largest index not above 30 whose base is
// at most the value, by a binary search over the 32 entries.
constexpr unsigned FindRangeCode(const RangeEntry* ranges, uint16_t value) {
  unsigned lo = 0, hi = 31;
  while (lo < hi) {
    unsigned mid = (lo + hi) / 2;
    if (ranges[mid].base > value) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  return hi - 1;
}

// The encoder's caches: the length code of each length 3..450 and the
// distance code of each distance 1..1024, made at compile time.
inline constexpr std::array<uint8_t, 451> LengthCodeCache = [] {
  std::array<uint8_t, 451> cache{};
  for (unsigned v = 3; v <= 450; ++v) cache[v] = uint8_t(FindRangeCode(LengthRanges.data(), uint16_t(v)));
  return cache;
}();
inline constexpr std::array<uint8_t, 1025> DistanceCodeCache = [] {
  std::array<uint8_t, 1025> cache{};
  for (unsigned v = 1; v <= 1024; ++v)
    cache[v] = uint8_t(FindRangeCode(DistanceRanges.data(), uint16_t(v)));
  return cache;
}();

// Above 1024 every distance range starts one past a multiple of 512, so the
// code of a longer distance is looked up by its 512-wide stretch. The check
// below compares it with FindRangeCode at both ends of every stretch at
// compile time: both only grow with the distance, so they agree on all of it.
inline constexpr std::array<uint8_t, 128> LongDistanceCodes = [] {
  std::array<uint8_t, 128> codes{};
  for (unsigned k = 2; k < 128; ++k)
    codes[k] = uint8_t(FindRangeCode(DistanceRanges.data(), uint16_t(k * 512 + 1)));
  return codes;
}();
constexpr unsigned LongDistanceCode(unsigned distance) { return LongDistanceCodes[(distance - 1) >> 9]; }
static_assert([] {
  for (unsigned k = 2; k < 128; ++k) {
    const unsigned first = k * 512 + 1, last = k == 127 ? 0xFFFF : (k + 1) * 512;
    if (LongDistanceCode(first) != FindRangeCode(DistanceRanges.data(), uint16_t(first)) ||
        LongDistanceCode(last) != FindRangeCode(DistanceRanges.data(), uint16_t(last)))
      return false;
  }
  return true;
}());

class RangeTable final : public CodeTable {
 public:
  RangeTable() { firstLevelBits_ = DecodeFirstLevelBits; }

  void EncodeSymbol(BitWriter& out, unsigned symbol) const override;
  virtual unsigned FindCode(uint16_t value) const;

  void InitLengths();
  void InitDistances();

  // The symbol (not the resolved range) at the reader, or -1.
  int Decode(BitReader& in) const;

  RangeEntry ranges[32];
  uint16_t firstRangeSymbol = 0;  // 257 for lengths, 0 for distances

 private:
  // The entry values of this table's symbols: every range symbol resolved
  // to its base and extra bits (and the never valid distance code 31 to no
  // code), so the block decoder needs no second look-up. Computed when the
  // table first serves as a length (or distance) table.
  void SetRangeEntryValues();

  DecodeEntry rangeEntryValues_[LengthSymbolCount];
  uint16_t rangeEntryValuesFor_ = 0xFFFF;  // firstRangeSymbol they were made for
};

// The three tables of one block: the LengthTable, the DistanceTable and
// the CodeLengthTable. An encoder or decoder keeps one set from block to
// block (Init starts each table afresh), so that the tables keep their
// storage.
struct BlockTables {
  RangeTable lengths;
  RangeTable distances;
  CodeTable codeLengths;
};

}  // namespace kelvo
