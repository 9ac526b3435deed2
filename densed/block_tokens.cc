// Block tokens: the symbol loop of the block decoder with literals and
// matches kept as tokens, and the restoring of the bytes from them.
#include "densed/block_tokens.h"

#include <algorithm>
#include <cstring>

#include "densed/little_endian.h"
#include "densed/match_copy.h"

namespace kelvo {

BlockTokens::BlockTokens()
    : sequences_(MaxBlockSequences * sizeof(uint64_t)),
      literals_(BlockSize + TokenCopyRoom),
      bytes_(2 * BlockSize + TokenCopyRoom) {}

BlockStatus DecodeBlockTokens(size_t codeLength, BitReader& in, const uint8_t* code,
                              const RangeTable& distances, const RangeTable& lengths,
                              BlockTokens& tokens) {
  tokens.sequenceCount = 0;
  tokens.size = 0;
  tokens.stored = false;
  if (lengths.count == 0 && distances.count == 0) {
    if (codeLength < 2) return BlockStatus::Damaged;
    size_t n = codeLength - 2;
    if (n > BlockSize) return BlockStatus::Damaged;
    tokens.stored = true;
    tokens.size = n;
    return BlockStatus::Intact;
  }

  // The block decoder's stream handling, step for step: the stream in a
  // 64-bit register refilled a word at a time, at the same points, so that
  // a damaged code stops at the same symbol.
  const size_t start = in.Position();
  const uint8_t* next = code + (start >> 3);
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

  if (lengths.PrimaryBits() != DecodeFirstLevelBits || distances.PrimaryBits() != DecodeFirstLevelBits)
    return BlockStatus::Damaged;
  const DecodeEntry* lt = lengths.LookupTable();
  const DecodeEntry* dt = distances.LookupTable();
  constexpr uint64_t FirstLevelMask = (uint64_t(1) << DecodeFirstLevelBits) - 1;
  constexpr DecodeEntry Flags = CodeTable::EntryLink | CodeTable::EntryNone;
  auto lookup = [&](const DecodeEntry* table) {
    DecodeEntry e = table[bits & FirstLevelMask];
    if (e & Flags) {
      if (e & CodeTable::EntryNone) return e;
      e = table[(e >> 16) + ((bits >> DecodeFirstLevelBits) & CodeTable::LinkMask(e))];
    }
    return e;
  };
  auto rangeValue = [](DecodeEntry e, uint64_t looked) {
    uint64_t taken = looked & ((uint64_t(1) << (e & 0xFF)) - 1);
    return size_t(e >> 16) + size_t(taken >> ((e >> 12) & 15));
  };
  constexpr DecodeEntry NotLiteral = CodeTable::EntryNone | CodeTable::EntryEnd |
                                     CodeTable::EntryRange;

  uint8_t* const literals = tokens.literals();
  uint8_t* lit = literals;
  uint8_t* runStart = lit;
  // The block's bytes so far are the literals and the matches: the
  // literals may go up to litEnd, which each match moves back by its
  // length, so litEnd - lit is the room left in the block.
  uint8_t* litEnd = literals + BlockSize;
  uint64_t* const sequences = tokens.sequences();
  uint64_t* seq = sequences;
  bool damaged = true;
  for (;;) {
    if (next > nextLimit) break;
    refill();
    DecodeEntry e = lookup(lt);
    if (!(e & NotLiteral)) {
      if (litEnd - lit >= 3) {
        consume(e & 0xFF);
        *lit++ = uint8_t(e >> 16);
        e = lookup(lt);
        if (!(e & NotLiteral)) {
          consume(e & 0xFF);
          *lit++ = uint8_t(e >> 16);
          e = lookup(lt);
          if (!(e & NotLiteral)) {
            consume(e & 0xFF);
            *lit++ = uint8_t(e >> 16);
            continue;
          }
        }
        if (count < 30) {
          if (next > nextLimit) break;
          refill();
        }
      } else {
        if (lit >= litEnd) break;
        consume(e & 0xFF);
        *lit++ = uint8_t(e >> 16);
        e = lookup(lt);
        if ((e & NotLiteral) || lit >= litEnd) continue;
        consume(e & 0xFF);
        *lit++ = uint8_t(e >> 16);
        e = lookup(lt);
        if ((e & NotLiteral) || lit >= litEnd) continue;
        consume(e & 0xFF);
        *lit++ = uint8_t(e >> 16);
        continue;
      }
    }
    if (e & CodeTable::EntryNone) break;
    if (e & CodeTable::EntryEnd) {
      consume(e & 0xFF);
      damaged = size_t(next - code) * 8 - count > codeLength * 8;
      break;
    }
    uint64_t looked = bits;
    consume(e & 0xFF);
    size_t length = rangeValue(e, looked);
    if (count < 30) refill();
    e = lookup(dt);
    if (e & CodeTable::EntryNone) break;
    looked = bits;
    consume(e & 0xFF);
    size_t distance = rangeValue(e, looked);
    // The room left is BlockSize less the bytes so far; the history in
    // front of the block is BlockSize bytes.
    const size_t room = size_t(litEnd - lit);
    if (length > room || distance > 2 * size_t(BlockSize) - room) break;
    *seq++ = uint64_t(lit - runStart) | uint64_t(length) << 16 | uint64_t(distance) << 32;
    runStart = lit;
    litEnd -= length;
  }
  *seq++ = uint64_t(lit - runStart);
  tokens.sequenceCount = size_t(seq - sequences);
  tokens.size = BlockSize - size_t(litEnd - lit);
  return damaged ? BlockStatus::Damaged : BlockStatus::Intact;
}

namespace {

// Copies length bytes from out - distance to out as if byte by byte: a
// source byte may be one this copy has just written. Unless Wide, never
// writes past out + length; Wide copies of distances of eight and more go
// in whole 16-byte steps, up to TokenCopyRoom - 1 bytes past it.
template <bool Wide>
inline void CopyTokenMatch(uint8_t* out, size_t distance, size_t length) {
  const uint8_t* from = out - distance;
  if (Wide && distance >= 8) {
    CopyMatchInWords(out, from, length);
    return;
  }
  CopyMatchExact(out, from, distance, length);
}

// Which of a block's bytes rest on the history, one bit each.
class HistoryBits {
 public:
  HistoryBits() { std::memset(words_, 0, sizeof words_); }

  // Whether a byte of [a, b) is marked; a < b.
  bool Any(size_t a, size_t b) const {
    size_t first = a >> 6, last = (b - 1) >> 6;
    uint64_t head = ~uint64_t(0) << (a & 63);
    uint64_t tail = ~uint64_t(0) >> (63 - ((b - 1) & 63));
    if (first == last) return (words_[first] & head & tail) != 0;
    if (words_[first] & head) return true;
    for (size_t w = first + 1; w < last; ++w)
      if (words_[w] != 0) return true;
    return (words_[last] & tail) != 0;
  }

  // Marks [a, b); a < b.
  void Mark(size_t a, size_t b) {
    size_t first = a >> 6, last = (b - 1) >> 6;
    uint64_t head = ~uint64_t(0) << (a & 63);
    uint64_t tail = ~uint64_t(0) >> (63 - ((b - 1) & 63));
    if (first == last) {
      words_[first] |= head & tail;
      return;
    }
    words_[first] |= head;
    for (size_t w = first + 1; w < last; ++w) words_[w] = ~uint64_t(0);
    words_[last] |= tail;
  }

 private:
  uint64_t words_[BlockSize / 64 + 1];
};

}  // namespace

void ResolveBlockTokens(BlockTokens& tokens) {
  tokens.unresolvedCount = 0;
  if (tokens.stored) return;
  HistoryBits marked;
  uint64_t* seq = tokens.sequences();
  const uint64_t* const end = seq + tokens.sequenceCount;
  uint64_t* unresolved = seq;  // written behind the sequences read
  const uint8_t* lit = tokens.literals();
  uint8_t* const block = tokens.bytes();
  uint8_t* out = block;
  for (; seq != end; ++seq) {
    const uint64_t s = *seq;
    const size_t n = size_t(s & 0xFFFF);
    // What a step writes past the run the next token writes over.
    for (size_t k = 0; k < n; k += 16) std::memcpy(out + k, lit + k, 16);
    out += n;
    lit += n;
    const size_t length = size_t((s >> 16) & 0xFFFF);
    if (length == 0) break;
    const size_t distance = size_t(s >> 32);
    const size_t at = size_t(out - block);
    // The bytes the match copies from before its own: in the history, or
    // some of them restored from it.
    if (distance > at || marked.Any(at - distance, std::min(at - distance + length, at))) {
      // Its bytes are restored later, and no byte resolved here copies
      // them: they are left as they are.
      marked.Mark(at, at + length);
      *unresolved++ = uint64_t(at) | (s & ~uint64_t(0xFFFF));
    } else {
      CopyTokenMatch<true>(out, distance, length);
    }
    out += length;
  }
  tokens.unresolvedCount = size_t(unresolved - tokens.sequences());
}

namespace {

template <bool Wide>
size_t RestoreUnresolved(const BlockTokens& tokens, uint8_t* block) {
  const uint8_t* const resolved = tokens.bytes();
  std::memcpy(block, resolved, tokens.size);
  const uint64_t* seq = tokens.sequences();
  size_t replayed = 0;
  for (size_t k = 0; k < tokens.unresolvedCount; ++k) {
    const uint64_t s = seq[k];
    const size_t at = size_t(s & 0xFFFF);
    const size_t length = size_t((s >> 16) & 0xFFFF);
    CopyTokenMatch<Wide>(block + at, size_t(s >> 32), length);
    if constexpr (Wide) {
      // The bytes a wide copy wrote past the match get their resolved
      // values back; those still unresolved a later match writes over.
      std::memcpy(block + at + length, resolved + at + length, 16);
    }
    replayed += length;
  }
  return replayed;
}

}  // namespace

size_t RestoreBlockTokens(const BlockTokens& tokens, const uint8_t* code, uint8_t* block,
                          bool wide) {
  if (tokens.stored) {
    std::memcpy(block, code + 2, tokens.size);
    return 0;
  }
  return wide ? RestoreUnresolved<true>(tokens, block) : RestoreUnresolved<false>(tokens, block);
}

}  // namespace kelvo
