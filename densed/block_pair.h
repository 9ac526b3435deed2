// Two consecutive blocks decoded in one loop, by turns: the first into its
// bytes, the second into tokens. The symbols of one block are a chain of
// table look-ups, each waiting for the bits the one before took; the two
// blocks' chains do not depend on each other, so the processor overlaps
// them. The second block's bytes are restored from its tokens once the
// first block's bytes, its history, are all there.
#pragma once
#include <cstddef>
#include <cstdint>

#include "densed/bit_stream.h"
#include "densed/block_decoder.h"
#include "densed/block_tokens.h"
#include "densed/code_table.h"

namespace kelvo {

// Whether a block whose header the tables hold can be decoded as either
// block of a pair: a block with symbols (no StoredBlock) whose tables the
// symbol loops take.
bool PairableBlock(const BlockTables& tables);

// One block of a pair: its code, the reader after its header, its tables.
struct PairedBlock {
  size_t codeLength;
  BitReader* in;
  const uint8_t* code;
  const BlockTables* tables;
};

// Decodes first as DecodeBlock with wideCopies and no blockCheck would,
// into work from outPos on (with unfilledHistory), and second as
// DecodeBlockTokens would, into tokens; both must be PairableBlock. Returns
// the first block's status (Intact or Damaged) and gives the second's in
// secondStatus; the bytes and tokens are those the two calls give, damage
// included.
BlockStatus DecodeBlockPair(const PairedBlock& first, size_t& outPos, uint8_t* work,
                            size_t unfilledHistory, const PairedBlock& second,
                            BlockTokens& tokens, BlockStatus& secondStatus);

// Restores at block the bytes of tokens that DecodeBlockTokens left (not
// resolved), with the BlockSize bytes in front of block as the history, all
// of them written: up to WideCopyRoom - 1 bytes past the block's last byte
// are not kept. Returns the bytes restored.
size_t RestoreDecodedTokens(const BlockTokens& tokens, uint8_t* block);

}  // namespace kelvo
