// A block decoded into tokens instead of bytes: its literals and its
// matches (length and distance), in order, with no history needed. The
// Huffman decoding of a block can so run on any thread, apart from the
// blocks before it; the bytes are restored from the tokens later, against
// the history, in block order. Decoding and restoring together give exactly
// what the block decoder gives, damage included.
#pragma once
#include <cstddef>
#include <cstdint>

#include "densed/bit_stream.h"
#include "densed/block_decoder.h"
#include "densed/code_table.h"
#include "densed/densed.h"

namespace kelvo {

// Every match is at least three bytes long, so a block of BlockSize bytes
// has at most this many runs of literals followed by a match, and one last
// run of literals.
static_assert(LengthRanges[0].base >= 3, "a match restores three bytes or more");
constexpr size_t MaxBlockSequences = BlockSize / 3 + 2;

// Room past the literals and past the restored bytes for copies in whole
// 16-byte steps.
constexpr size_t TokenCopyRoom = 16;
static_assert(TokenCopyRoom <= WideCopyRoom, "wide restores stay inside the copy room");

class BlockTokens {
 public:
  BlockTokens();
  BlockTokens(const BlockTokens&) = delete;
  BlockTokens& operator=(const BlockTokens&) = delete;

  // A sequence: the number of literals (bits 0..15), then the length (bits
  // 16..31) and distance (bits 32..47) of the match after them; length 0 in
  // the last sequence, which has no match. After ResolveBlockTokens the
  // array holds the block's unresolved matches instead: each its position
  // in the block (bits 0..15), length and distance.
  uint64_t* sequences() const { return reinterpret_cast<uint64_t*>(sequences_.data()); }
  uint8_t* literals() const { return literals_.data(); }
  // The block's bytes as far as they rest on the block alone, after
  // ResolveBlockTokens; BlockSize bytes of room in front stand for the
  // history.
  uint8_t* bytes() const { return bytes_.data() + BlockSize; }

  size_t sequenceCount = 0;
  size_t unresolvedCount = 0;
  size_t size = 0;      // bytes the tokens restore
  bool stored = false;  // a StoredBlock: its bytes are code[2..2 + size)

  static constexpr size_t MemoryBytes() {
    return MaxBlockSequences * sizeof(uint64_t) + BlockSize + TokenCopyRoom + 2 * BlockSize +
           TokenCopyRoom;
  }

 private:
  CodecBuffer sequences_;
  CodecBuffer literals_;
  CodecBuffer bytes_;
};

// As DecodeBlock, after ReadBlockHeader of the same tables: decodes the
// block's symbols into tokens. Intact or Damaged, for exactly the codes
// DecodeBlock finds intact or damaged; a damaged block's tokens are the
// symbols DecodeBlock restores before it stops.
BlockStatus DecodeBlockTokens(size_t codeLength, BitReader& in, const uint8_t* code,
                              const RangeTable& distances, const RangeTable& lengths,
                              BlockTokens& tokens);

// Restores into bytes() what of the block rests on its own bytes alone,
// and leaves in the sequences the matches whose bytes rest on the history:
// those reaching back past the block's start, and those copying a byte of
// such a match (their bytes in bytes() are left as they were). Any thread
// can do this apart from the blocks before.
void ResolveBlockTokens(BlockTokens& tokens);

// Restores the bytes of resolved tokens at block, with the BlockSize bytes
// in front of it as the history (all of them written): the resolved bytes,
// then the unresolved matches in order. code is the block's code (a
// StoredBlock's bytes are copied from it). With wide, the bytes up to
// TokenCopyRoom - 1 past the block's last one are not kept; without, no
// byte past it is written. Returns the bytes the unresolved matches
// restored.
size_t RestoreBlockTokens(const BlockTokens& tokens, const uint8_t* code, uint8_t* block,
                          bool wide);

}  // namespace kelvo
