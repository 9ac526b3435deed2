// Block encoder: weighing, table headers, the symbol walk and the fallback
// to a StoredBlock.
#include "densed/block_encoder.h"

#include <cstring>

#include "densed/densed.h"

namespace kelvo {

const uint8_t CodeLengthOrder[CodeLengthSymbolCount] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                        11, 4,  12, 3, 13, 2, 14, 1, 15};

namespace {

enum class RunMode { Counting, Writing };

// Sends the CodeLengthTable symbols of one run of equal lengths: weighs them
// when counting, codes them (with their extra bits) when writing.
void EmitLengthRun(unsigned v, unsigned run, RunMode mode, CodeTable& codeLengths,
                   BitWriter& out) {
  auto send = [&](unsigned symbol) {
    if (mode == RunMode::Counting) {
      ++codeLengths.slots[symbol].weightOrCode;
    } else {
      codeLengths.EncodeSymbol(out, symbol);
    }
  };
  auto extra = [&](unsigned value, unsigned bits) {
    if (mode == RunMode::Writing) out.Put(value, bits);
  };
  if (v == 0) {
    if (run <= 2) {
      for (unsigned k = 0; k < run; ++k) send(0);
    } else if (run <= 10) {
      send(17);
      extra(run - 3, 3);
    } else {
      send(18);
      extra(run - 11, 7);
    }
  } else if (run <= 3) {
    for (unsigned k = 0; k < run; ++k) send(v);
  } else {
    send(v);
    send(16);
    extra(run - 4, 2);
  }
  if (mode == RunMode::Writing) out.Flush();
}

void ScanLengthRuns(const CodeTable& table, RunMode mode, CodeTable& codeLengths,
                    BitWriter& out) {
  unsigned i = 0;
  while (i < table.count) {
    unsigned v = table.slots[i].length;
    unsigned limit = v != 0 ? 7 : 138;
    unsigned run = 0;
    while (i < table.count && table.slots[i].length == v && run < limit) {
      ++run;
      ++i;
    }
    EmitLengthRun(v, run, mode, codeLengths, out);
  }
}

// One flag per group of four symbols of a table, from symbol 0 to lastGroup:
// set when any of the four was used, and then all four weigh 100.
void WriteTableGroupFlags(BitWriter& out, RangeTable& table, unsigned lastGroup) {
  for (unsigned g = 0; g <= lastGroup; g += 4) {
    CodeSlot* s = table.slots + g;
    bool used = unsigned(s[0].weightOrCode) + s[1].weightOrCode + s[2].weightOrCode +
                    s[3].weightOrCode >
                0;
    if (used) s[0].weightOrCode = s[1].weightOrCode = s[2].weightOrCode = s[3].weightOrCode = 100;
    out.Put(used ? 1 : 0, 1);
    out.Flush();
  }
}

void WriteGroupFlags(BitWriter& out, RangeTable& lengths, RangeTable& distances) {
  WriteTableGroupFlags(out, lengths, 284);
  WriteTableGroupFlags(out, distances, 32);
  lengths.slots[EndOfBlock].weightOrCode = 10;
  lengths.BuildCodes();
  distances.BuildCodes();
}

void WriteLengthTables(BitWriter& out, const RangeTable& lengths, const RangeTable& distances,
                       CodeTable& codeLengths) {
  codeLengths.Init(CodeLengthSymbolCount);
  ScanLengthRuns(distances, RunMode::Counting, codeLengths, out);
  ScanLengthRuns(lengths, RunMode::Counting, codeLengths, out);
  codeLengths.BuildCodes();
  unsigned k = CodeLengthSymbolCount;
  while (k > 3 && codeLengths.slots[CodeLengthOrder[k - 1]].length == 0) --k;
  out.Put(lengths.count - FirstLengthSymbol, 5);
  out.Put(distances.count, 5);
  out.Put(k - 4, 4);
  out.Flush();
  for (unsigned i = 0; i < k; ++i) {
    out.Put(codeLengths.slots[CodeLengthOrder[i]].length, 4);
    out.Flush();
  }
  ScanLengthRuns(distances, RunMode::Writing, codeLengths, out);
  ScanLengthRuns(lengths, RunMode::Writing, codeLengths, out);
  codeLengths.Done();
}

uint16_t StoreBlock(const uint8_t* block, uint16_t n, uint8_t* code) {
  code[0] = 0;  // block type 0 in bits 0 and 1, every other bit 0
  code[1] = 0;
  std::memcpy(code + 2, block, n);
  return uint16_t(n + 2);
}

}  // namespace

void CountLengthRuns(const CodeTable& table, CodeTable& codeLengths) {
  BitWriter unused(nullptr);
  ScanLengthRuns(table, RunMode::Counting, codeLengths, unused);
}

unsigned CountSymbols(const uint8_t* block, uint16_t* tokens, uint16_t n, RangeTable& lengths,
                      RangeTable& distances) {
  lengths.InitLengths();
  distances.InitDistances();
  CodeSlot* ls = lengths.slots;
  CodeSlot* ds = distances.slots;
  unsigned matches = 0;
  unsigned i = 0;
  // The literals are counted in two tables, neighbours in different ones,
  // so that a repeated byte does not wait for its own count.
  uint16_t literals[2][256] = {};
  while (i < n) {
    // Four tokens of 0 are four literals in a row: counted without a test
    // each.
    if (i + 4 <= n) {
      uint64_t four;
      std::memcpy(&four, tokens + i, sizeof four);
      if (four == 0) {
        ++literals[0][block[i]];
        ++literals[1][block[i + 1]];
        ++literals[0][block[i + 2]];
        ++literals[1][block[i + 3]];
        i += 4;
        continue;
      }
    }
    unsigned t = tokens[i];
    if (t < 3) {
      ++literals[i & 1][block[i]];
      ++i;
      continue;
    }
    ++matches;
    unsigned c = t > 450 ? 30 : LengthCodeCache[t];
    unsigned distance = tokens[i + 1];
    unsigned d = distance <= 1024 ? DistanceCodeCache[distance] : LongDistanceCode(distance);
    ++ls[FirstLengthSymbol + c].weightOrCode;
    ++ds[d].weightOrCode;
    tokens[i + 2] = uint16_t(c | (d << 8));
    i += t;
  }
  for (unsigned b = 0; b < 256; ++b) ls[b].weightOrCode = uint16_t(ls[b].weightOrCode + literals[0][b] + literals[1][b]);
  ls[EndOfBlock].weightOrCode = 1;
  return matches;
}

uint16_t EncodeBlock(const uint8_t* block, uint16_t* tokens, uint16_t n, uint8_t* code,
                     BlockTables& tables) {
  RangeTable& lengths = tables.lengths;
  RangeTable& distances = tables.distances;
  unsigned matches = CountSymbols(block, tokens, n, lengths, distances);
  if (matches == 0) return StoreBlock(block, n, code);

  BitWriter out(code);
  if (n < SmallBlockLimit) {
    out.Put(GroupedBlock, 2);
    WriteGroupFlags(out, lengths, distances);
  } else {
    out.Put(DynamicBlock, 2);
    bool distancesFit = distances.BuildCodes();
    bool lengthsFit = lengths.BuildCodes();
    if (!distancesFit || !lengthsFit) return StoreBlock(block, n, code);
    WriteLengthTables(out, lengths, distances, tables.codeLengths);
  }

  // The codes in compact arrays for the walk.
  uint32_t symbolCode[LengthSymbolCount];
  uint8_t symbolLength[LengthSymbolCount];
  for (unsigned s = 0; s < LengthSymbolCount; ++s) {
    symbolCode[s] = lengths.Code(s);
    symbolLength[s] = uint8_t(lengths.Length(s));
  }
  uint32_t distanceCode[DistanceSymbolCount];
  uint8_t distanceLength[DistanceSymbolCount];
  for (unsigned s = 0; s < DistanceSymbolCount; ++s) {
    distanceCode[s] = distances.Code(s);
    distanceLength[s] = uint8_t(distances.Length(s));
  }
  const RangeEntry* lengthRanges = lengths.ranges;
  const RangeEntry* distanceRanges = distances.ranges;

  unsigned i = 0;
  while (i < n) {
    unsigned t = tokens[i];
    if (t < 3) {
      // Up to three literals between flushes: the bits left pending and
      // three codes of at most MaxCodeLength bits fit the accumulator (and
      // no more than one match puts).
      static_assert(7 + 3 * MaxCodeLength <= 56);
      unsigned b = block[i];
      out.Put(symbolCode[b], symbolLength[b]);
      ++i;
      if (i < n && tokens[i] < 3) {
        b = block[i];
        out.Put(symbolCode[b], symbolLength[b]);
        ++i;
        if (i < n && tokens[i] < 3) {
          b = block[i];
          out.Put(symbolCode[b], symbolLength[b]);
          ++i;
        }
      }
      out.Flush();
    } else {
      unsigned cd = tokens[i + 2];
      unsigned c = cd & 0xFF;
      unsigned d = cd >> 8;
      unsigned distance = tokens[i + 1];
      out.Put(symbolCode[FirstLengthSymbol + c], symbolLength[FirstLengthSymbol + c]);
      out.Put(t - lengthRanges[c].base, lengthRanges[c].extraBits);
      out.Flush();
      out.Put(distanceCode[d], distanceLength[d]);
      out.Put(distance - distanceRanges[d].base, distanceRanges[d].extraBits);
      out.Flush();
      i += t;
    }
    // A code already longer than the block can only end as a StoredBlock;
    // stopping here also keeps every write inside the CodeBuffer.
    if (out.FlushedBytes() > n) return StoreBlock(block, n, code);
  }
  out.Put(symbolCode[EndOfBlock], symbolLength[EndOfBlock]);
  size_t size = out.Finish();
  if (size <= n) return uint16_t(size);
  return StoreBlock(block, n, code);
}

}  // namespace kelvo
