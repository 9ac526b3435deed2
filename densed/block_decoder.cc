// Block decoder: StoredBlock, GroupedBlock and DynamicBlock headers and the
// symbol loop with its match copies.
#include "densed/block_decoder.h"

#include <bit>
#include <cstring>

#include "densed/block_encoder.h"
#include "densed/densed.h"
#include "densed/little_endian.h"
#include "densed/match_copy.h"
#include "densed/rotate_sum.h"
#include "densed/rotate_sum_wide.h"

namespace kelvo {
namespace {

void ReadGroupFlags(BitReader& in, RangeTable& lengths, RangeTable& distances) {
  for (unsigned g = 0; g <= 284; g += 4) {
    if (in.GetBit()) {
      for (unsigned k = 0; k < 4; ++k) lengths.slots[g + k].weightOrCode = 100;
    }
  }
  for (unsigned g = 0; g <= 32; g += 4) {
    // Flag 8 stands for codes 32..35, beyond the table's count: no effect.
    if (in.GetBit()) {
      for (unsigned k = 0; k < 4; ++k) distances.slots[g + k].weightOrCode = 100;
    }
  }
  lengths.slots[EndOfBlock].weightOrCode = 10;
  lengths.BuildLengths();
  lengths.BuildDecoder();
  distances.BuildLengths();
  distances.BuildDecoder();
}

// Reads `count` code lengths of table. Damaged: a run past the count, a
// repeat before any length, or a header running past the code.
BlockStatus ReadLengths(CodeTable& table, const CodeTable& codeLengths, BitReader& in,
                        size_t limitBits) {
  unsigned i = 0;
  int previous = -1;
  const unsigned count = table.count;
  while (i < count) {
    if (in.Position() > limitBits) return BlockStatus::Damaged;
    int s = codeLengths.Decode(in);
    if (s < 0) return BlockStatus::BadCodeLengthCode;
    if (s < 16) {
      table.slots[i++].length = uint16_t(s);
      previous = s;
      continue;
    }
    unsigned run;
    unsigned value = 0;
    if (s == 16) {
      if (previous < 0) return BlockStatus::Damaged;
      run = in.Get(2) + 3;
      value = unsigned(previous);
    } else if (s == 17) {
      run = in.Get(3) + 3;
    } else {
      run = in.Get(7) + 11;
    }
    if (run > count - i) return BlockStatus::Damaged;
    for (unsigned k = 0; k < run; ++k) table.slots[i++].length = uint16_t(value);
  }
  return in.Position() > limitBits ? BlockStatus::Damaged : BlockStatus::Intact;
}

BlockStatus ReadLengthTables(BitReader& in, size_t limitBits, BlockTables& tables) {
  RangeTable& lengths = tables.lengths;
  RangeTable& distances = tables.distances;
  CodeTable& codeLengths = tables.codeLengths;
  lengths.count = uint16_t(in.Get(5) + FirstLengthSymbol);
  distances.count = uint16_t(in.Get(5));
  unsigned n = in.Get(4) + 4;
  codeLengths.Init(CodeLengthSymbolCount);
  for (unsigned k = 0; k < n; ++k) codeLengths.slots[CodeLengthOrder[k]].length = uint16_t(in.Get(4));
  // With no code at all, the first symbol is a bad code-length code.
  codeLengths.BuildDecoder();
  BlockStatus status = ReadLengths(distances, codeLengths, in, limitBits);
  if (status != BlockStatus::Intact) return status;
  status = ReadLengths(lengths, codeLengths, in, limitBits);
  if (status != BlockStatus::Intact) return status;
  codeLengths.Done();
  if (distances.count == 0) return BlockStatus::Damaged;
  if (!distances.BuildDecoder()) return BlockStatus::Damaged;
  if (!lengths.BuildDecoder()) return BlockStatus::Damaged;
  return BlockStatus::Intact;
}

}  // namespace

BlockStatus ReadBlockHeader(size_t codeLength, BitReader& in, BlockTables& tables) {
  RangeTable& lengths = tables.lengths;
  RangeTable& distances = tables.distances;
  unsigned type = in.Get(2);
  lengths.InitLengths();
  distances.InitDistances();
  const size_t limitBits = codeLength * 8;
  switch (type) {
    case StoredBlock:
      lengths.count = 0;
      distances.count = 0;
      return BlockStatus::Intact;
    case GroupedBlock:
      ReadGroupFlags(in, lengths, distances);
      return in.Position() > limitBits ? BlockStatus::Damaged : BlockStatus::Intact;
    case DynamicBlock:
      return ReadLengthTables(in, limitBits, tables);
    default:
      return BlockStatus::Damaged;
  }
}

namespace {

// The symbol loop. With Sum, the bytes already decoded are summed along the
// way: the sum is one serial chain of its own, which then runs beside the
// decoding instead of after it. It takes MatchSumStep bytes after each match,
// fewer than a match and the literals before it make on average, so the sum
// stays behind the output and the test for enough waiting bytes nearly
// always holds (a test that flips from symbol to symbol costs more than the
// sum). What the sum leaves is summed after the block.
constexpr int MatchSumStep = 10;

template <bool Sum, bool Wide>
__attribute__((always_inline)) inline BlockStatus DecodeSymbolsBody(
    size_t codeLength, BitReader& in, size_t& outPos, const uint8_t* code, uint8_t* work,
    const RangeTable& distances, const RangeTable& lengths, uint16_t* blockCheck,
    size_t unfilledHistory) {
  // The symbol loop keeps the stream in a 64-bit register, refilled a word
  // at a time: after a refill at least 56 bits are counted, enough for three
  // literals or for one half of a match (a code and its extra bits).
  const size_t start = in.Position();
  const uint8_t* next = code + (start >> 3);
  // A valid code ends with EndOfBlock inside its length: reads never need to
  // go further than eight bytes past it, and the tail room holds zeros.
  const uint8_t* const nextLimit = code + codeLength + 8;
  uint64_t bits = 0;
  unsigned count = 0;
  auto refill = [&]() {
    bits |= LoadLE64(next) << count;
    next += (63 - count) >> 3;
    count |= 56;
  };
  auto consume = [&](unsigned n) {
    bits >>= n;
    count -= n;
  };
  refill();
  consume(unsigned(start & 7));

  // Both first levels are indexed by DecodeFirstLevelBits bits (a table
  // built otherwise is no RangeTable's decoder: damage), so their mask is a
  // constant and a link entry tells the size of its second level: the loop
  // keeps only the two tables in registers.
  if (lengths.PrimaryBits() != DecodeFirstLevelBits || distances.PrimaryBits() != DecodeFirstLevelBits)
    return BlockStatus::Damaged;
  const DecodeEntry* lt = lengths.LookupTable();
  const DecodeEntry* dt = distances.LookupTable();
  constexpr uint64_t FirstLevelMask = (uint64_t(1) << DecodeFirstLevelBits) - 1;
  constexpr DecodeEntry Flags = CodeTable::EntryLink | CodeTable::EntryNone;
  // The entry for the next bits, or EntryNone.
  auto lookup = [&](const DecodeEntry* table) {
    DecodeEntry e = table[bits & FirstLevelMask];
    if (e & Flags) {
      if (e & CodeTable::EntryNone) return e;
      e = table[(e >> 16) + ((bits >> DecodeFirstLevelBits) & CodeTable::LinkMask(e))];
    }
    return e;
  };

  uint8_t* const base = work;
  // Matches may reach back to here without a look at the history.
  uint8_t* written = work + unfilledHistory;
  uint8_t* out = work + outPos;
  uint8_t* const outEnd = work + WorkBufferSize;
  constexpr DecodeEntry NotLiteral = CodeTable::EntryNone | CodeTable::EntryEnd |
                                     CodeTable::EntryRange;
  // A range entry's value: its base plus the extra bits, which follow the
  // code in the stream bits the entry was looked up with.
  auto rangeValue = [](DecodeEntry e, uint64_t looked) {
    uint64_t taken = looked & ((uint64_t(1) << (e & 0xFF)) - 1);
    return size_t(e >> 16) + size_t(taken >> ((e >> 12) & 15));
  };
  bool damaged = true;
  const uint8_t* summed = out;
  uint16_t sum = 0;
  for (;;) {
    if (next > nextLimit) break;
    refill();
    DecodeEntry e = lookup(lt);
    if (!(e & NotLiteral)) {
      if (outEnd - out >= 3) {
        // Room for all three: no bound checks needed between them.
        // A symbol that is no literal is taken on from here as it was
        // looked up (its bits are still the next ones), with fresh bits
        // where the literals left fewer than a length takes.
        consume(e & 0xFF);
        *out++ = uint8_t(e >> 16);
        e = lookup(lt);
        if (!(e & NotLiteral)) {
          consume(e & 0xFF);
          *out++ = uint8_t(e >> 16);
          e = lookup(lt);
          if (!(e & NotLiteral)) {
            consume(e & 0xFF);
            *out++ = uint8_t(e >> 16);
            continue;
          }
        }
        if (count < 30) {
          if (next > nextLimit) break;
          refill();
        }
      } else {
        if (out >= outEnd) break;
        consume(e & 0xFF);
        *out++ = uint8_t(e >> 16);
        e = lookup(lt);
        if ((e & NotLiteral) || out >= outEnd) continue;
        consume(e & 0xFF);
        *out++ = uint8_t(e >> 16);
        // A third literal still fits: the refill left 56 bits or more.
        e = lookup(lt);
        if ((e & NotLiteral) || out >= outEnd) continue;
        consume(e & 0xFF);
        *out++ = uint8_t(e >> 16);
        continue;
      }
    }
    if (e & CodeTable::EntryNone) break;
    if (e & CodeTable::EntryEnd) {
      consume(e & 0xFF);
      damaged = size_t(next - code) * 8 - count > codeLength * 8;
      break;
    }
    // A match: its length range, then its distance range (code 31 has no
    // entry), each a base plus extra bits, taken with the code. A distance
    // takes at most 30 bits.
    uint64_t looked = bits;
    consume(e & 0xFF);
    size_t length = rangeValue(e, looked);
    if (count < 30) refill();
    e = lookup(dt);
    if (e & CodeTable::EntryNone) break;
    looked = bits;
    consume(e & 0xFF);
    size_t distance = rangeValue(e, looked);
    if (distance > size_t(out - written) || length > size_t(outEnd - out)) {
      if (distance > size_t(out - base) || length > size_t(outEnd - out)) break;
      // The first match into the unwritten history: fill it from where the
      // match starts (in whole 4 KiB steps) up to what is written.
      uint8_t* from = out - distance;
      uint8_t* fillFrom = base + (size_t(from - base) & ~size_t(4095));
      std::memset(fillFrom, HistoryFill, size_t(written - fillFrom));
      written = fillFrom;
    }
    CopyMatch<Wide>(out, distance, length);
    out += length;
    if constexpr (Sum) {
      if (__builtin_expect(out - summed >= MatchSumStep, 1)) {
        for (int k = 0; k < MatchSumStep; ++k) sum = std::rotl(uint16_t(sum + summed[k]), 1);
        summed += MatchSumStep;
      }
    }
  }
  if constexpr (Sum) {
    if (!damaged) {
      sum = RotateSum(sum, summed, out);
      *blockCheck = uint16_t(sum + size_t(out - (work + outPos)));
    }
  }
  outPos = size_t(out - work);
  return damaged ? BlockStatus::Damaged : BlockStatus::Intact;
}

// The symbol loop as it is compiled for any host, and, on x86-64 hosts
// whose processor has BMI2 (tested at run time), compiled for those
// instructions (shifts and masks by a register with fewer steps).
template <bool Sum, bool Wide>
BlockStatus DecodeSymbolsPlain(size_t codeLength, BitReader& in, size_t& outPos,
                               const uint8_t* code, uint8_t* work, const RangeTable& distances,
                               const RangeTable& lengths, uint16_t* blockCheck,
                               size_t unfilledHistory) {
  return DecodeSymbolsBody<Sum, Wide>(codeLength, in, outPos, code, work, distances, lengths,
                                      blockCheck, unfilledHistory);
}

#if KELVO_WIDE_RUNTIME
template <bool Sum, bool Wide>
__attribute__((target("bmi,bmi2"))) BlockStatus DecodeSymbolsBmi2(
    size_t codeLength, BitReader& in, size_t& outPos, const uint8_t* code, uint8_t* work,
    const RangeTable& distances, const RangeTable& lengths, uint16_t* blockCheck,
    size_t unfilledHistory) {
  return DecodeSymbolsBody<Sum, Wide>(codeLength, in, outPos, code, work, distances, lengths,
                                      blockCheck, unfilledHistory);
}

bool HaveBmi2() { return __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2"); }
#endif

template <bool Sum, bool Wide>
BlockStatus DecodeSymbols(size_t codeLength, BitReader& in, size_t& outPos, const uint8_t* code,
                          uint8_t* work, const RangeTable& distances, const RangeTable& lengths,
                          uint16_t* blockCheck, size_t unfilledHistory) {
#if KELVO_WIDE_RUNTIME
  if (HaveBmi2())
    return DecodeSymbolsBmi2<Sum, Wide>(codeLength, in, outPos, code, work, distances, lengths,
                                        blockCheck, unfilledHistory);
#endif
  return DecodeSymbolsPlain<Sum, Wide>(codeLength, in, outPos, code, work, distances, lengths,
                                       blockCheck, unfilledHistory);
}

}  // namespace

BlockStatus DecodeBlock(size_t codeLength, BitReader& in, size_t& outPos, const uint8_t* code,
                        uint8_t* work, const RangeTable& distances, const RangeTable& lengths,
                        uint16_t* blockCheck, bool wideCopies, size_t unfilledHistory) {
  if (lengths.count == 0 && distances.count == 0) {
    if (codeLength < 2) return BlockStatus::Damaged;
    size_t n = codeLength - 2;
    if (n > WorkBufferSize - outPos) return BlockStatus::Damaged;
    std::memcpy(work + outPos, code + 2, n);
    if (blockCheck != nullptr) {
      *blockCheck = uint16_t(RotateSumLong(0, work + outPos, work + outPos + n) + n);
    }
    outPos += n;
    return BlockStatus::Intact;
  }
  if (wideCopies) {
    if (blockCheck != nullptr)
      return DecodeSymbols<true, true>(codeLength, in, outPos, code, work, distances, lengths,
                                       blockCheck, unfilledHistory);
    return DecodeSymbols<false, true>(codeLength, in, outPos, code, work, distances, lengths,
                                      nullptr, unfilledHistory);
  }
  if (blockCheck != nullptr)
    return DecodeSymbols<true, false>(codeLength, in, outPos, code, work, distances, lengths,
                                      blockCheck, unfilledHistory);
  return DecodeSymbols<false, false>(codeLength, in, outPos, code, work, distances, lengths,
                                     nullptr, unfilledHistory);
}

}  // namespace kelvo
