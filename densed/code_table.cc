// Code lengths from weights and canonical codes from lengths. The merging
// order and the sort are part of the format: encoder and decoder must derive
// the same codes, so both follow one fixed procedure.
#include "densed/code_table.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

#include "densed/code_sort.h"
#include "densed/densed.h"

namespace kelvo {

namespace {

struct ReversedBytes {
  uint8_t table[256];
  constexpr ReversedBytes() : table() {
    for (unsigned v = 0; v < 256; ++v) {
      unsigned r = 0;
      for (unsigned b = 0; b < 8; ++b) r |= ((v >> b) & 1) << (7 - b);
      table[v] = uint8_t(r);
    }
  }
  constexpr uint8_t operator[](unsigned v) const { return table[v]; }
};
constexpr ReversedBytes ReversedByte;

}  // namespace

void CodeTable::Init(uint16_t symbolCount) {
  std::memset(slots, 0, sizeof(slots));
  count = symbolCount;
  last = -1;
  minLength = 0;
  maxLength = 0;
  decodeSize = 0;
  primaryBits_ = 0;
  primaryMask_ = 0;
  // No decoder yet: every lookup fails. The storage stays for the next one.
  if (lookup_.empty()) lookup_.resize(1);
  lookup_[0] = EntryNone;
}

void CodeTable::Done() {
  // The decoding storage is kept for the next block; it holds no meaning
  // until BuildDecoder fills it again.
  decodeSize = 0;
}

void CodeTable::EncodeSymbol(BitWriter& out, unsigned symbol) const {
  out.Put(slots[symbol].weightOrCode, slots[symbol].length);
}

void CodeTable::BuildLengths() {
  while (count > 0 && slots[count - 1].weightOrCode == 0) --count;
  if (count == 0) {
    count = 1;
    slots[0].weightOrCode = 1;
  }
  for (int i = 0; i < count; ++i) slots[i].length = 0;

  // The merging order: the working list holds the weighted symbols in
  // symbol order; each step takes the lightest element and the lightest of
  // the rest (of equal weights the one nearer the head), puts their summed
  // weight in the second one's place and drops the first. An element keeps
  // the place (and so the symbol) of the leaf it started from, so the two a
  // step takes are the two smallest (weight, symbol) pairs: a heap of them
  // gives the same steps without a scan of the list per step. Each step
  // also makes a tree node over the two; a symbol's length is its depth.
  // (weight << 16) | symbol, smallest on top; the places from size on hold
  // NoKey, above every key, so that a place's second child needs no test.
  constexpr uint32_t NoKey = 0xFFFFFFFF;
  uint32_t heap[CodeSlotCount + 1];
  std::fill(std::begin(heap), std::end(heap), NoKey);
  int size = 0;
  auto push = [&](uint32_t key) {
    int k = size++;
    while (k > 0 && heap[(k - 1) / 2] > key) {
      heap[k] = heap[(k - 1) / 2];
      k = (k - 1) / 2;
    }
    heap[k] = key;
  };
  // Puts key in the top's place and sinks it to where it belongs.
  auto replaceTop = [&](uint32_t key) {
    int k = 0;
    for (;;) {
      int child = 2 * k + 1;
      if (child >= size) break;
      const uint32_t left = heap[child], right = heap[child + 1];
      const bool takeRight = right < left;
      const uint32_t smaller = takeRight ? right : left;
      if (smaller >= key) break;
      heap[k] = smaller;
      k = child + int(takeRight);
    }
    heap[k] = key;
  };
  auto pop = [&]() {
    const uint32_t top = heap[0];
    const uint32_t last = heap[--size];
    heap[size] = NoKey;
    replaceTop(last);
    return top;
  };
  // Nodes: the leaves 0..count-1, then one per step; a parent is always
  // made after its children.
  uint16_t parent[2 * CodeSlotCount];
  uint16_t nodeOf[CodeSlotCount];
  bool weighted[CodeSlotCount];
  for (uint16_t i = 0; i < count; ++i) {
    weighted[i] = slots[i].weightOrCode != 0;
    if (!weighted[i]) continue;
    nodeOf[i] = i;
    push((uint32_t(slots[i].weightOrCode) << 16) | i);
  }
  if (size == 1) {
    slots[heap[0] & 0xFFFF].length = 1;
    return;
  }
  unsigned nodes = count;
  while (size > 1) {
    // The second is taken from the top, where the sum then goes.
    const uint32_t first = pop();
    const uint32_t second = heap[0];
    const unsigned m1 = first & 0xFFFF, m2 = second & 0xFFFF;
    // The sum is kept in 16 bits, as the list's weights are.
    const uint16_t sum = uint16_t((first >> 16) + (second >> 16));
    slots[m2].weightOrCode = sum;
    parent[nodeOf[m1]] = uint16_t(nodes);
    parent[nodeOf[m2]] = uint16_t(nodes);
    nodeOf[m2] = uint16_t(nodes);
    ++nodes;
    replaceTop((uint32_t(sum) << 16) | m2);
  }
  // Depths from the root (the last node) down.
  uint16_t depth[2 * CodeSlotCount];
  depth[nodes - 1] = 0;
  for (unsigned node = nodes - 1; node-- > unsigned(count);) depth[node] = uint16_t(depth[parent[node]] + 1);
  for (uint16_t i = 0; i < count; ++i)
    if (weighted[i]) slots[i].length = uint16_t(depth[parent[i]] + 1);
}

bool CodeTable::BuildCodes() {
  BuildLengths();
  return AssignSymbolCodes();
}

bool CodeTable::AssignSymbolCodes() {
  AssignCodes();
  bool fits = maxLength <= MaxCodeLength;
  // Back to symbol order: each slot moves to the index its symbol names.
  CodeSlot sorted[CodeSlotCount];
  std::memcpy(sorted, slots, sizeof(CodeSlot) * count);
  for (int k = 0; k < count; ++k) slots[sorted[k].symbol] = sorted[k];
  return fits;
}

int CodeTable::SortCodes(uint32_t* key, uint16_t* code) {
  // Slots without a code go to the end, each swapped with the last slot
  // still in play; then the rest is sorted. Both steps move keys. The
  // swapping comes to this: the k-th slot without a code below the number
  // of slots with one takes the key of the k-th slot with a code counted
  // from the top (past the slots with a code, no order is kept). The
  // positions of both are gathered without a branch per slot.
  int withCode = 0;
  for (int i = 0; i < count; ++i) {
    key[i] = (uint32_t(slots[i].length) << 16) | uint32_t(i);
    withCode += slots[i].length != 0;
  }
  uint16_t holes[CodeSlotCount], movers[CodeSlotCount];
  int holeCount = 0, moverCount = 0;
  for (int i = 0; i < withCode; ++i) {
    holes[holeCount] = uint16_t(i);
    holeCount += (key[i] >> 16) == 0;
  }
  for (int i = withCode; i < count; ++i) {
    movers[moverCount] = uint16_t(i);
    moverCount += (key[i] >> 16) != 0;
  }
  for (int k = 0; k < holeCount; ++k) std::swap(key[holes[k]], key[movers[moverCount - 1 - k]]);
  const int lastSlot = withCode - 1;
  if (lastSlot > 0) SortKeysByLength(key, lastSlot);
  last = int16_t(lastSlot);
  if (lastSlot < 0) {
    minLength = maxLength = 0;
    return lastSlot;
  }
  // Lengths above 255 only occur in trees that are refused for being too
  // deep; keep them from wrapping into a small value.
  maxLength = uint8_t((key[0] >> 16) > 255 ? 255 : key[0] >> 16);
  minLength = uint8_t((key[lastSlot] >> 16) > 255 ? 255 : key[lastSlot] >> 16);

  uint16_t acc = 0, step = 0, previous = 0;
  for (int k = 0; k <= lastSlot; ++k) {
    acc = uint16_t(acc + step);
    unsigned length = key[k] >> 16;
    if (length != previous) step = length <= 16 ? uint16_t(1u << (16 - length)) : 0;
    previous = uint16_t(length);
    if (length > 16) {
      code[k] = 0;  // refused anyway (too long)
      continue;
    }
    // The top `length` bits of acc, reversed: reverse all 16, keep the low.
    unsigned reversed = (unsigned(ReversedByte[acc & 0xFF]) << 8) | ReversedByte[acc >> 8];
    code[k] = uint16_t(reversed & ((1u << length) - 1));
  }
  return lastSlot;
}

void CodeTable::AssignCodes() {
  uint32_t key[CodeSlotCount];
  uint16_t code[CodeSlotCount];
  int lastSlot = SortCodes(key, code);
  // The slots follow their keys; those with a code get it.
  CodeSlot unsorted[CodeSlotCount];
  std::memcpy(unsorted, slots, sizeof(CodeSlot) * count);
  for (int k = 0; k < count; ++k) {
    unsigned from = key[k] & 0xFFFF;
    slots[k] = unsorted[from];
    slots[k].symbol = int16_t(from);
    if (k <= lastSlot) slots[k].weightOrCode = code[k];
  }
}

void RangeTable::EncodeSymbol(BitWriter& out, unsigned symbol) const {
  CodeTable::EncodeSymbol(out, symbol);
}

int RangeTable::Decode(BitReader& in) const {
  DecodeEntry e = Lookup(in.Peek());
  if (e & EntryNone) return -1;
  if (e & EntryRange) {
    in.Skip((e >> 12) & 15);  // the code only, not its extra bits
    return int(firstRangeSymbol + FindCode(uint16_t(e >> 16)));
  }
  in.Skip(e & 0xFF);
  return int(e >> 16);
}

void RangeTable::SetRangeEntryValues() {
  entryValues_ = rangeEntryValues_;
  if (rangeEntryValuesFor_ == firstRangeSymbol) return;
  rangeEntryValuesFor_ = firstRangeSymbol;
  const unsigned symbols = firstRangeSymbol != 0 ? LengthSymbolCount : DistanceSymbolCount;
  for (unsigned symbol = 0; symbol < symbols; ++symbol) {
    DecodeEntry value;
    if (firstRangeSymbol != 0 && symbol == EndOfBlock) {
      value = (DecodeEntry(symbol) << 16) | EntryEnd;
    } else if (symbol < firstRangeSymbol) {
      value = DecodeEntry(symbol) << 16;  // a literal
    } else if (symbol - firstRangeSymbol >= 31) {
      value = EntryNone;  // range 31 covers no value
    } else {
      const RangeEntry& range = ranges[symbol - firstRangeSymbol];
      value = (DecodeEntry(range.base) << 16) | (DecodeEntry(range.extraBits) << 12) | EntryRange;
    }
    rangeEntryValues_[symbol] = value;
  }
}

unsigned RangeTable::FindCode(uint16_t value) const { return FindRangeCode(ranges, value); }

void RangeTable::InitLengths() {
  std::copy(LengthRanges.begin(), LengthRanges.end(), ranges);
  firstRangeSymbol = FirstLengthSymbol;
  SetRangeEntryValues();
  Init(LengthSymbolCount);
}

void RangeTable::InitDistances() {
  std::copy(DistanceRanges.begin(), DistanceRanges.end(), ranges);
  firstRangeSymbol = 0;
  SetRangeEntryValues();
  Init(DistanceSymbolCount);
}

}  // namespace kelvo
