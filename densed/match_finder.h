// The LZ match finder: hash chains over the history half and the current
// block, one step of lazy evaluation, and the slide between blocks. It
// parses the block half of the WorkBuffer into the `tokens` array.
#pragma once
#include <cstddef>
#include <cstdint>

#include "densed/densed.h"

namespace kelvo {

constexpr size_t HashSize = 16384;
// The chains are kept per chain key: the 14-bit hash with two more bits of
// the same three bytes (ChainKey), so that a walk meets few positions of
// other bytes that share the hash.
constexpr size_t ChainKeyCount = 4 * HashSize;
constexpr uint32_t BinarySkipLength = 4096;

struct MatchModel {
  // Per chain key: the newest position of its chain (0 for none).
  uint16_t hashHeads[ChainKeyCount];
  // The chains: per slot, the link of its position and the next positions
  // of the chain from there as they stood when the link was made (the eight
  // 16-bit lanes of two 64-bit words, the link itself in the lowest): a walk
  // takes eight steps of the chain per turn. The link of block position q is
  // in slot q - BlockSize, of history position q in slot q: the two share
  // the slots. The walk reads a lane only where the position before it is
  // one whose own link is still in place.
  uint16_t chainSteps[BlockSize * 8];
  // Per slot: how many steps the chain runs down from the position through
  // consecutive positions of its byte value, each linked to the one before
  // (0 when its link is not the position just before or that byte differs).
  // Like the links, counted once when the position is inserted.
  uint16_t runLinks[BlockSize];
  // Per block position (and the one after the last): the chain key of its
  // three bytes, made for the whole block before it is parsed.
  uint16_t positionHashes[BlockSize + 1];
  // Per block position: a match length (3 or more) followed by its distance,
  // or 0 for a literal; the word after the distance is left to the encoder.
  uint16_t tokens[BlockSize];

  // The hash each position went into its chain with, or NoPosition for a
  // position that is in no chain: for the block positions (slot q -
  // BlockSize) and, moved there by the slide, for the history positions
  // (slot q). They say which chain a position belongs to without a walk.
  uint16_t blockHashes[BlockSize];
  uint16_t historyHashes[BlockSize];
  // Per hash: the newest history position of its chain at or below the
  // lowest position whose link a walk still follows (the last candidate of
  // every walk of that chain), as far as floorDone; 0 where there is none,
  // the position a chain that runs out ends at.
  uint16_t floorHeads[HashSize];
  uint32_t floorDone;

  // For the parse of a block: the hashes the last two history positions
  // went into their chains with (NoPosition: in none). Hashed with bytes
  // past their block, which later became other bytes, they may lie in the
  // chain of another key than that of the bytes they now hold, so every
  // search of their hash examines them on its own.
  uint16_t edgeHashes[2];

  // The ends of the runs of three or more equal bytes in the window (the
  // position of the first other byte after the run), chained newest first
  // by the run's byte and the byte that ends it, each with its run's length
  // (slots as the links'). A search that starts in a run finds here the
  // candidates that can be longer than the run.
  uint16_t runEndHeads[HashSize];
  uint16_t runEndLinks[BlockSize];
  uint16_t runEndLengths[BlockSize];
  // This block's run ends, in order: each joins its chain, with its run's
  // length, once the parse has reached it. (Two run ends lie at least three
  // positions apart, each after three equal bytes.)
  uint16_t pendingRunEnds[(WorkBufferSize + 2) / 3];
  uint32_t pendingCount;
  uint32_t pendingNext;
  // Where the next block's scan for run ends starts (the run ends below it
  // are chained already).
  uint32_t runEndsFrom;
};

// A head, link or run end that names no position.
constexpr uint16_t NoPosition = 0xFFFF;

// The 14-bit hash of the three bytes at q.
inline uint32_t MatchHash(const uint8_t* q) {
  uint32_t t = uint32_t(q[0]) << 4;
  t = (t & ~0xFFu) | ((t + q[1]) & 0xFF);
  t <<= 2;
  t = (t & ~0xFFu) | ((t + q[2]) & 0xFF);
  return t;
}

// The chain key of the three bytes at q: MatchHash in the high 14 bits, and
// two bits of a product of the first two bytes (which, with the hash, decide
// the third) in the low two.
inline uint32_t ChainKey(const uint8_t* q) {
  return (MatchHash(q) << 2) | (uint16_t((q[0] | uint32_t(q[1]) << 8) * 0x6A5Du) >> 14);
}

// Sets every head and link of the model to 0, as at the start of an entry.
void InitModel(MatchModel& model);

// Parse the n bytes (1..BlockSize) at work + BlockSize into tokens. The
// WorkBuffer must be readable (and its two bytes past WorkBufferSize zero)
// up to DensedEncoder::WorkBufferRoom.
void FindMatchesText(const uint8_t* work, uint16_t n, MatchModel& model);
void FindMatchesBinary(const uint8_t* work, uint16_t n, MatchModel& model);

// Every stored position q becomes q - BlockSize when q >= BlockSize, else 0.
void SlideModel(MatchModel& model);

// Words of a set of block positions, one bit per position (bit i of word
// i / 64 for position BlockSize + 64 * (i / 64) + i % 64).
constexpr size_t PositionSetWords = (BlockSize + 63) / 64;

// The positions of the block just parsed (n bytes) that went into a chain:
// what, with the block's bytes, the model after the slide rests on.
void InsertedPositions(const MatchModel& model, uint16_t n, uint64_t* inserted);

// Into a model InitModel has just cleared, with the block's n bytes at
// work + BlockSize and its history before them: a guess at what parsing
// the block (as FindMatchesText when text, else FindMatchesBinary) leaves
// in the model, at a fraction of the cost. Only the stretches that decide
// which positions a parse leaves out of the chains are parsed: the last
// tail positions (whether a match covers the last two) and, in a binary
// block, each long run of one byte value with the positions before it
// (whether its match is long enough to be skipped); every other position is
// inserted. A parse started a little before such a stretch falls in step
// with the true parse in most blocks.
void GuessParse(const uint8_t* work, uint16_t n, bool text, uint16_t tail, MatchModel& model);

// Into a model InitModel has just cleared, with the block's n bytes at
// work + BlockSize and its history before them: inserts exactly the block
// positions of the set, in order, and chains the block's run ends, as a
// parse that inserted those positions leaves the model for the slide. Bits
// at or past n must be clear.
void InsertPositions(const uint8_t* work, uint16_t n, const uint64_t* inserted, MatchModel& model);

}  // namespace kelvo
