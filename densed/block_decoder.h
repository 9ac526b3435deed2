// The block decoder: reads a block's header into its two code tables and
// decodes its symbols into the block half of the WorkBuffer. Every kind of
// damage is reported as a damaged block; nothing reads or writes outside the
// buffers, whatever the code holds.
#pragma once
#include <cstddef>
#include <cstdint>

#include "densed/code_table.h"

namespace kelvo {

// Bytes past a block's code that the decoder clears before reading it, so
// that a damaged code reads zeros there and never leaves the CodeBuffer.
constexpr size_t CodeTailRoom = 40;

// What reading or decoding one block found.
enum class BlockStatus : uint8_t {
  Intact,
  Damaged,
  BadCodeLengthCode,  // a CodeLengthTable code that matches no symbol
};

// Reads the block type and builds the LengthTable and the DistanceTable of
// tables (left with count 0 for a StoredBlock; a DynamicBlock's header also
// builds its CodeLengthTable). codeLength bounds the header.
BlockStatus ReadBlockHeader(size_t codeLength, BitReader& in, BlockTables& tables);

// Bytes past the block half that a decoder allowed to copy wide may write:
// a match copy may go up to this far past its last byte (the bytes past the
// block's end are left with no meaning).
constexpr size_t WideCopyRoom = 32;

// Decodes the block's symbols (or copies a StoredBlock's bytes) into work
// from outPos on, which ends after the last byte. Intact or Damaged.
// With blockCheck given, it also receives the BlockCheck of the bytes
// decoded (the rotate-and-add sum plus their count), summed along the way.
// With wideCopies, the bytes after the block's last one are not kept and
// WideCopyRoom bytes past work + WorkBufferSize must be writable. With
// unfilledHistory, the first that many bytes of work stand for HistoryFill
// bytes not yet written: they are written when a match first reaches them
// (most blocks never look that far back).
BlockStatus DecodeBlock(size_t codeLength, BitReader& in, size_t& outPos, const uint8_t* code,
                        uint8_t* work, const RangeTable& distances, const RangeTable& lengths,
                        uint16_t* blockCheck = nullptr, bool wideCopies = false,
                        size_t unfilledHistory = 0);

}  // namespace kelvo
