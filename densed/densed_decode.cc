// DensedDecode: the per-entry decoding loop. Reads each PackedBlock, decodes
// it into the block half, restores the CRs of text blocks, sums and writes
// the block, and builds the next history. Any damage ends the entry at once.
#include <cstring>

#include "densed/block_decoder.h"
#include "densed/densed.h"
#include "densed/text_reduction.h"

namespace kelvo {

bool DensedDecode(DensedStreams& streams, const DensedBuffers& buffers, uint32_t packedSize,
                  uint16_t& check, bool entryIsText) {
  uint8_t* work = buffers.work;
  uint8_t* block = work + BlockSize;
  uint8_t* code = buffers.code;
  const double total = packedSize != 0 ? double(packedSize) : 1.0;
  streams.ProgressStart(int32_t(packedSize));
  uint32_t remaining = packedSize;
  std::memset(work, HistoryFill, BlockSize);
  RangeTable lengths;
  RangeTable distances;

  while (remaining != 0) {
    if (remaining < 2) return false;  // no room for a length word
    uint8_t lengthWord[2];
    streams.ReadLengthWord(lengthWord);
    uint16_t word = uint16_t(lengthWord[0] | (lengthWord[1] << 8));
    bool text = entryIsText && (word & TextBlockFlag) != 0;
    size_t length = word & CodeLengthMask;
    if (length > remaining - 2) return false;
    if (streams.ReadCode(code, length) != length) return false;
    remaining -= uint32_t(length) + 2;
    std::memset(code + length, 0, CodeTailRoom);

    BitReader in(code);
    if (ReadBlockHeader(code, length, in, lengths, distances)) return false;
    streams.ProgressShow(1.0 - (double(remaining) + 2.0 * double(length) / 3.0) / total);
    size_t outPos = BlockSize;
    // A block coded without reduction is summed while it is decoded; a text
    // block is summed with its CRs back, after it.
    uint16_t blockCheck = 0;
    if (DecodeBlock(length, in, outPos, code, work, distances, lengths,
                    text ? nullptr : &blockCheck))
      return false;
    streams.ProgressShow(1.0 - (double(remaining) + double(length) / 3.0) / total);
    lengths.Done();
    distances.Done();

    size_t m = outPos - BlockSize;
    if (text) {
      // The block's code is no longer needed: restore the CRs into the
      // CodeBuffer and write from there. A block growing past the block
      // half is damaged.
      size_t expanded = ExpandTextTo(block, m, code, BlockSize);
      if (expanded > BlockSize) return false;
      if (remaining != 0) {
        // The next history: the reduced bytes as decoded, then spaces.
        std::memcpy(work, block, m);
        std::memset(work + m, ' ', BlockSize - m);
      }
      if (expanded != 0) streams.WriteOutput(code, expanded, check);
    } else if (m != 0) {
      // (No encoder gives an empty block; writing nothing would be a failed
      // write of the block I/O, so an empty block adds nothing instead.)
      streams.WriteSummedOutput(block, m, blockCheck, check);
    }
    if (remaining != 0 && !text) std::memcpy(work, block, BlockSize);
    streams.ProgressShow(1.0 - double(remaining) / total);
  }
  return true;
}

}  // namespace kelvo
