// The decoding table of a code table. A symbol is identified by the next
// stream bits exactly as a probe of the code lengths from the shortest
// upward would identify it: the shortest code whose bits match wins, and
// bits that match no code give -1. The table has a first level indexed by
// up to DecodeFirstLevelBits bits and second-level tables for longer codes.
#include <algorithm>
#include <cstring>

#include "densed/code_table.h"

namespace kelvo {
namespace {

struct CodeEntry {
  uint16_t index;  // the code's bits in stream order, first bit lowest
  uint8_t length;
  uint16_t symbol;
};

}  // namespace

// A failed allocation of the tables is RunError 203: the archiver's driver
// turns std::bad_alloc into it, and the self-extractor's operator new raises
// it itself.
bool CodeTable::BuildDecoder() { return FillDecoder(); }

bool CodeTable::FillDecoder() {
  while (count > 0 && slots[count - 1].length == 0) --count;
  if (count == 0) {
    // No code at all: every lookup fails.
    last = -1;
    minLength = maxLength = 0;
    decodeSize = 0;
    primaryBits_ = firstLevelBits_;
    primaryMask_ = (uint64_t(1) << firstLevelBits_) - 1;
    lookup_.assign(size_t(1) << firstLevelBits_, EntryNone);
    return false;
  }
  uint32_t key[CodeSlotCount];
  uint16_t code[CodeSlotCount];
  SortCodes(key, code);
  decodeSize = maxLength == 15 ? 32766 : uint16_t(1u << maxLength);

  unsigned primary = maxLength < DecodeFirstLevelBits ? maxLength : DecodeFirstLevelBits;
  if (primary < firstLevelBits_) primary = firstLevelBits_;
  unsigned secondary = maxLength > primary ? maxLength - primary : 0;
  primaryBits_ = primary;
  primaryMask_ = (uint64_t(1) << primary) - 1;
  const size_t primarySize = size_t(1) << primary;
  const size_t secondarySize = size_t(1) << secondary;
  // The storage kept from the last table is reused: every entry is written
  // below, so none is cleared here.
  lookup_.resize(primarySize);

  auto entryFor = [&](unsigned symbol, unsigned length) {
    DecodeEntry value = entryValues_[symbol];
    if (value & EntryRange) {
      // A range: the code and its extra bits are taken in one step.
      unsigned extra = (value >> 12) & 15;
      return (value & ~DecodeEntry(0xF000)) | (length << 12) | (length + extra);
    }
    return value | length;
  };
  // Puts one code into the table. Longer codes come before shorter ones,
  // so that a shorter code never lands where a second-level table was
  // linked.
  auto place = [&](unsigned index, unsigned length, unsigned symbol) {
    DecodeEntry value = entryFor(symbol, length);
    if (length <= primary) {
      for (size_t v = index; v < primarySize; v += size_t(1) << length) lookup_[v] = value;
      return;
    }
    size_t prefix = index & primaryMask_;
    DecodeEntry link = lookup_[prefix];
    if (link & EntryNone) {
      // A new second-level table for this prefix.
      size_t offset = lookup_.size();
      lookup_.resize(offset + secondarySize, EntryNone);
      link = (DecodeEntry(offset) << 16) | EntryLink | secondary;
      lookup_[prefix] = link;
    }
    size_t offset = link >> 16;
    for (size_t v = size_t(index) >> primary; v < secondarySize; v += size_t(1) << (length - primary))
      lookup_[offset + v] = value;
  };
  auto lengthOf = [&](int k) { return key[k] >> 16; };
  auto symbolOf = [&](int k) { return key[k] & 0xFFFF; };

  // The codes as an indexed table would hold them: a later slot with the same
  // index replaces an earlier one, and a 15-bit code indexing at or beyond
  // 32766 has no place (no valid code does).
  uint32_t kraft = 0;
  for (int k = 0; k <= last; ++k) kraft += 1u << (MaxCodeLength - lengthOf(k));
  if (kraft == (1u << MaxCodeLength)) {
    // A complete code (every valid table but a one-symbol one) has distinct
    // indices and leaves no entry empty. The first level is built shortest
    // code first: a table of 2^n entries holds every code of up to n bits
    // and is doubled (the next bit does not matter to them) before the
    // codes of n + 1 bits go in, one entry each.
    // The entries no code of up to n bits takes start out as EntryNone and
    // are doubled along (they lead to the longer codes).
    DecodeEntry* table = lookup_.data();
    size_t size = size_t(1) << minLength;
    std::fill(table, table + (size < primarySize ? size : primarySize), EntryNone);
    int k = last;
    for (unsigned length = minLength; length <= primary; ++length) {
      for (; size < (size_t(1) << length); size *= 2)
        std::memcpy(table + size, table, size * sizeof(DecodeEntry));
      for (; k >= 0 && lengthOf(k) == length; --k) table[code[k]] = entryFor(symbolOf(k), length);
    }
    for (; size < primarySize; size *= 2) std::memcpy(table + size, table, size * sizeof(DecodeEntry));
    // The longer codes, into second-level tables.
    for (; k >= 0; --k)
      if (code[k] < decodeSize) place(code[k], lengthOf(k), symbolOf(k));
    return true;
  }

  // Any other length set: of slots with the same index the later one counts.
  std::fill(lookup_.begin(), lookup_.end(), EntryNone);
  CodeEntry entries[CodeSlotCount];
  int entryCount = 0;
  uint64_t seen[32768 / 64];
  std::memset(seen, 0, sizeof(seen));
  int byLength[MaxCodeLength + 1] = {};
  for (int k = last; k >= 0; --k) {
    unsigned index = code[k];
    if (index >= decodeSize) continue;
    if (seen[index >> 6] & (uint64_t(1) << (index & 63))) continue;
    seen[index >> 6] |= uint64_t(1) << (index & 63);
    entries[entryCount++] = {uint16_t(index), uint8_t(lengthOf(k)), uint16_t(symbolOf(k))};
    ++byLength[lengthOf(k)];
  }
  // Grouped by length, longest first.
  int start[MaxCodeLength + 2];
  start[MaxCodeLength] = 0;
  for (int l = MaxCodeLength; l > 0; --l) start[l - 1] = start[l] + byLength[l];
  CodeEntry ordered[CodeSlotCount];
  int fill[MaxCodeLength + 1];
  for (int l = 0; l <= MaxCodeLength; ++l) fill[l] = start[l];
  for (int e = 0; e < entryCount; ++e) ordered[fill[entries[e].length]++] = entries[e];
  for (int e = 0; e < entryCount; ++e) place(ordered[e].index, ordered[e].length, ordered[e].symbol);
  return true;
}

}  // namespace kelvo
