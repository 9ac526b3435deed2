// Block pairs: the block decoder's symbol loop and the token loop cut into
// steps (up to three literals, or one match), stepped by turns, and the
// restoring of the second block's bytes from its tokens.
#include "densed/block_pair.h"

#include <cstring>

#include "densed/densed.h"
#include "densed/little_endian.h"
#include "densed/match_copy.h"
#include "densed/simd.h"

namespace kelvo {
namespace {

constexpr uint64_t FirstLevelMask = (uint64_t(1) << DecodeFirstLevelBits) - 1;
constexpr DecodeEntry LinkOrNone = CodeTable::EntryLink | CodeTable::EntryNone;
constexpr DecodeEntry NotLiteral =
    CodeTable::EntryNone | CodeTable::EntryEnd | CodeTable::EntryRange;

// A block's stream as the symbol loops keep it: a 64-bit register refilled
// a word at a time, at the same points as theirs, so that a damaged code
// stops at the same symbol.
struct SymbolStream {
  const uint8_t* next;
  const uint8_t* nextLimit;
  const uint8_t* code;
  size_t codeLength;
  const DecodeEntry* lt;
  const DecodeEntry* dt;
  uint64_t bits = 0;
  unsigned count = 0;

  SymbolStream(const PairedBlock& block)
      : next(block.code + (block.in->Position() >> 3)),
        nextLimit(block.code + block.codeLength + 8),
        code(block.code),
        codeLength(block.codeLength),
        lt(block.tables->lengths.LookupTable()),
        dt(block.tables->distances.LookupTable()) {
    refill();
    consume(unsigned(block.in->Position() & 7));
  }

  __attribute__((always_inline)) void refill() {
    bits |= LoadLE64(next) << count;
    next += (63 - count) >> 3;
    count |= 56;
  }
  __attribute__((always_inline)) void consume(unsigned n) {
    bits >>= n;
    count -= n;
  }
  __attribute__((always_inline)) DecodeEntry lookup(const DecodeEntry* table) const {
    DecodeEntry e = table[bits & FirstLevelMask];
    if (e & LinkOrNone) {
      if (e & CodeTable::EntryNone) return e;
      e = table[(e >> 16) + ((bits >> DecodeFirstLevelBits) & CodeTable::LinkMask(e))];
    }
    return e;
  }
  // Whether the stream ended inside the code, after an EndOfBlock.
  bool EndedInside() const { return size_t(next - code) * 8 - count <= codeLength * 8; }
  static size_t RangeValue(DecodeEntry e, uint64_t looked) {
    uint64_t taken = looked & ((uint64_t(1) << (e & 0xFF)) - 1);
    return size_t(e >> 16) + size_t(taken >> ((e >> 12) & 15));
  }

  // What a step's literals left: the step over, the symbols ended, or e
  // (looked up last) not a literal, with the stream refilled for it.
  enum class Literals { StepDone, Ended, NotLiteral };
  // Up to three literals in a row, e the first, into `to` (no further than
  // `end`).
  __attribute__((always_inline)) Literals TakeLiterals(DecodeEntry& e, uint8_t*& to,
                                                       uint8_t* end) {
    if (end - to >= 3) {
      consume(e & 0xFF);
      *to++ = uint8_t(e >> 16);
      e = lookup(lt);
      if (!(e & NotLiteral)) {
        consume(e & 0xFF);
        *to++ = uint8_t(e >> 16);
        e = lookup(lt);
        if (!(e & NotLiteral)) {
          consume(e & 0xFF);
          *to++ = uint8_t(e >> 16);
          return Literals::StepDone;
        }
      }
      if (count < 30) {
        if (next > nextLimit) return Literals::Ended;
        refill();
      }
      return Literals::NotLiteral;
    }
    if (to >= end) return Literals::Ended;
    consume(e & 0xFF);
    *to++ = uint8_t(e >> 16);
    e = lookup(lt);
    if ((e & NotLiteral) || to >= end) return Literals::StepDone;
    consume(e & 0xFF);
    *to++ = uint8_t(e >> 16);
    e = lookup(lt);
    if ((e & NotLiteral) || to >= end) return Literals::StepDone;
    consume(e & 0xFF);
    *to++ = uint8_t(e >> 16);
    return Literals::StepDone;
  }

  // What the symbol after the literals was.
  enum class Symbol { Match, EndOfBlock, Bad };
  // The match whose length symbol is e, read with its distance; an end of
  // block is taken from the stream.
  __attribute__((always_inline)) Symbol TakeMatch(DecodeEntry e, size_t& length,
                                                  size_t& distance) {
    if (e & CodeTable::EntryNone) return Symbol::Bad;
    if (e & CodeTable::EntryEnd) {
      consume(e & 0xFF);
      return Symbol::EndOfBlock;
    }
    uint64_t looked = bits;
    consume(e & 0xFF);
    length = RangeValue(e, looked);
    if (count < 30) refill();
    e = lookup(dt);
    if (e & CodeTable::EntryNone) return Symbol::Bad;
    looked = bits;
    consume(e & 0xFF);
    distance = RangeValue(e, looked);
    return Symbol::Match;
  }

  // One step's start: up to three literals into `to`, or a match. False
  // when the symbols have ended (with *damaged set at an end of block),
  // else true with length 0 when the step is over, or the match's length
  // and distance.
  __attribute__((always_inline)) bool StepStart(uint8_t*& to, uint8_t* end, bool* damaged,
                                                size_t& length, size_t& distance) {
    if (next > nextLimit) return false;
    refill();
    DecodeEntry e = lookup(lt);
    if (!(e & NotLiteral)) {
      Literals taken = TakeLiterals(e, to, end);
      if (taken != Literals::NotLiteral) {
        length = 0;
        return taken == Literals::StepDone;
      }
    }
    switch (TakeMatch(e, length, distance)) {
      case Symbol::Match:
        return true;
      case Symbol::EndOfBlock:
        *damaged = !EndedInside();
        return false;
      case Symbol::Bad:
        break;
    }
    return false;
  }
};

// The block decoder's loop (wide copies, no sum) one step at a time.
struct ByteSteps {
  SymbolStream s;
  uint8_t* base;
  uint8_t* written;
  uint8_t* out;
  uint8_t* outEnd;
  bool damaged = true;

  ByteSteps(const PairedBlock& block, uint8_t* work, size_t outPos, size_t unfilledHistory)
      : s(block),
        base(work),
        written(work + unfilledHistory),
        out(work + outPos),
        outEnd(work + WorkBufferSize) {}

  // False once the block's symbols have ended (with damaged set).
  __attribute__((always_inline)) bool Step() {
    size_t length, distance;
    if (!s.StepStart(out, outEnd, &damaged, length, distance)) return false;
    if (length == 0) return true;
    if (distance > size_t(out - written) || length > size_t(outEnd - out)) {
      if (distance > size_t(out - base) || length > size_t(outEnd - out)) return false;
      // The first match into the unwritten history: fill it from where the
      // match starts (in whole 4 KiB steps) up to what is written.
      uint8_t* from = out - distance;
      uint8_t* fillFrom = base + (size_t(from - base) & ~size_t(4095));
      std::memset(fillFrom, HistoryFill, size_t(written - fillFrom));
      written = fillFrom;
    }
    CopyMatch<true>(out, distance, length);
    out += length;
    return true;
  }
};

// The token loop one step at a time.
struct TokenSteps {
  SymbolStream s;
  uint8_t* lit;
  uint8_t* runStart;
  uint8_t* litEnd;
  uint64_t* seq;
  bool damaged = true;

  TokenSteps(const PairedBlock& block, BlockTokens& tokens)
      : s(block),
        lit(tokens.literals()),
        runStart(lit),
        litEnd(lit + BlockSize),
        seq(tokens.sequences()) {}

  __attribute__((always_inline)) bool Step() {
    size_t length, distance;
    if (!s.StepStart(lit, litEnd, &damaged, length, distance)) return false;
    if (length == 0) return true;
    // The room left is BlockSize less the bytes so far; the history in
    // front of the block is BlockSize bytes.
    const size_t room = size_t(litEnd - lit);
    if (length > room || distance > 2 * size_t(BlockSize) - room) return false;
    *seq++ = uint64_t(lit - runStart) | uint64_t(length) << 16 | uint64_t(distance) << 32;
    runStart = lit;
    litEnd -= length;
    return true;
  }

  void Finish(BlockTokens& tokens) {
    *seq++ = uint64_t(lit - runStart);
    tokens.sequenceCount = size_t(seq - tokens.sequences());
    tokens.size = BlockSize - size_t(litEnd - lit);
  }
};

__attribute__((always_inline)) inline BlockStatus DecodePairBody(
    const PairedBlock& first, size_t& outPos, uint8_t* work, size_t unfilledHistory,
    const PairedBlock& second, BlockTokens& tokens, BlockStatus& secondStatus) {
  ByteSteps a(first, work, outPos, unfilledHistory);
  TokenSteps b(second, tokens);
  // By turns while both go on, then the one left alone.
  for (;;) {
    if (!a.Step()) {
      while (b.Step()) {
      }
      break;
    }
    if (!b.Step()) {
      while (a.Step()) {
      }
      break;
    }
  }
  b.Finish(tokens);
  secondStatus = b.damaged ? BlockStatus::Damaged : BlockStatus::Intact;
  outPos = size_t(a.out - work);
  return a.damaged ? BlockStatus::Damaged : BlockStatus::Intact;
}

BlockStatus DecodePairPlain(const PairedBlock& first, size_t& outPos, uint8_t* work,
                            size_t unfilledHistory, const PairedBlock& second,
                            BlockTokens& tokens, BlockStatus& secondStatus) {
  return DecodePairBody(first, outPos, work, unfilledHistory, second, tokens, secondStatus);
}

#if KELVO_WIDE_RUNTIME
// Compiled for BMI2 as well (tested at run time), as the symbol loop is.
__attribute__((target("bmi,bmi2"))) BlockStatus DecodePairBmi2(
    const PairedBlock& first, size_t& outPos, uint8_t* work, size_t unfilledHistory,
    const PairedBlock& second, BlockTokens& tokens, BlockStatus& secondStatus) {
  return DecodePairBody(first, outPos, work, unfilledHistory, second, tokens, secondStatus);
}
#endif

}  // namespace

bool PairableBlock(const BlockTables& tables) {
  const RangeTable& lengths = tables.lengths;
  const RangeTable& distances = tables.distances;
  if (lengths.count == 0 && distances.count == 0) return false;
  return lengths.PrimaryBits() == DecodeFirstLevelBits &&
         distances.PrimaryBits() == DecodeFirstLevelBits;
}

BlockStatus DecodeBlockPair(const PairedBlock& first, size_t& outPos, uint8_t* work,
                            size_t unfilledHistory, const PairedBlock& second,
                            BlockTokens& tokens, BlockStatus& secondStatus) {
  tokens.stored = false;
  tokens.unresolvedCount = 0;
#if KELVO_WIDE_RUNTIME
  if (__builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2"))
    return DecodePairBmi2(first, outPos, work, unfilledHistory, second, tokens, secondStatus);
#endif
  return DecodePairPlain(first, outPos, work, unfilledHistory, second, tokens, secondStatus);
}

size_t RestoreDecodedTokens(const BlockTokens& tokens, uint8_t* block) {
  const uint64_t* seq = tokens.sequences();
  const uint64_t* const end = seq + tokens.sequenceCount;
  const uint8_t* lit = tokens.literals();
  uint8_t* out = block;
  for (; seq != end; ++seq) {
    const uint64_t s = *seq;
    const size_t n = size_t(s & 0xFFFF);
    // What a step writes past the run the next token writes over. Most
    // runs are shorter than 16 bytes: the first step is taken whatever the
    // run's length (none too), which is quicker than a test.
    std::memcpy(out, lit, 16);
    for (size_t k = 16; k < n; k += 16) std::memcpy(out + k, lit + k, 16);
    out += n;
    lit += n;
    const size_t length = size_t((s >> 16) & 0xFFFF);
    if (length == 0) break;
    CopyMatch<true>(out, size_t(s >> 32), length);
    out += length;
  }
  return size_t(out - block);
}

}  // namespace kelvo
