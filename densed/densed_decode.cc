// DensedDecode: the per-entry decoding loop. Reads each PackedBlock, decodes
// it into the block half, restores the CRs of text blocks, sums and writes
// the block, and builds the next history. Any damage ends the entry at once.
#include <cstring>

#include "densed/block_decoder.h"
#include "densed/densed.h"
#include "densed/text_reduction.h"

namespace kelvo {
namespace {

// Where the blocks of an entry without text blocks are decoded. The first
// goes into the block half; each further one into the next block-sized
// region of the WorkBuffer, with the region before it, the previous block,
// as its history right in front of it. So the history is never copied but
// when the regions run out. A region holds what the block half would hold:
// its block's bytes and, past a short block, the previous block's tail.
// When the entry ends (however it ends) the block half gets that back, so
// that the WorkBuffer is left as if every block had been decoded there.
class BlockRegions {
 public:
  explicit BlockRegions(uint8_t* work) : work_(work), block_(work + BlockSize) {}
  BlockRegions(const BlockRegions&) = delete;
  BlockRegions& operator=(const BlockRegions&) = delete;
  ~BlockRegions() { Settle(); }

  // The region the next block is decoded into, with its history in front.
  uint8_t* block() const { return block_; }
  // Bytes decoded into block() so far.
  void Decoded(size_t m) { decoded_ = m; }

  // The block just decoded becomes the next one's history.
  void Advance() {
    KeepTail();
    uint8_t* next = block_ + BlockSize;
    if (next + BlockSize > work_ + DecodeRegions * BlockSize) {
      std::memcpy(work_, block_, BlockSize);
      next = work_ + BlockSize;
    }
    block_ = next;
    decoded_ = 0;
    moved_ = true;
  }

 private:
  // Past a short block, the bytes of the block before (in the region in
  // front), as the block half would keep them. The block half itself keeps
  // its own bytes for the entry's first block.
  void KeepTail() {
    if (moved_ && decoded_ < BlockSize)
      std::memcpy(block_ + decoded_, block_ - BlockSize + decoded_, BlockSize - decoded_);
  }

  void Settle() {
    if (!moved_) return;
    KeepTail();
    uint8_t* half = work_ + BlockSize;
    if (block_ != half) std::memcpy(half, block_, BlockSize);
    // The first region past the halves overlaps the WorkBuffer's zeroed room.
    std::memset(work_ + WorkBufferSize, 0, WorkBufferRoom - DecodeRegions * BlockSize);
  }

  uint8_t* work_;
  uint8_t* block_;
  size_t decoded_ = 0;
  bool moved_ = false;
};

}  // namespace

bool DensedDecode(DensedStreams& streams, const DensedBuffers& buffers, uint32_t packedSize,
                  uint16_t& check, bool entryIsText) {
  uint8_t* work = buffers.work;
  uint8_t* code = buffers.code;
  const double total = packedSize != 0 ? double(packedSize) : 1.0;
  streams.ProgressStart(int32_t(packedSize));
  uint32_t remaining = packedSize;
  std::memset(work, HistoryFill, BlockSize);
  RangeTable lengths;
  RangeTable distances;
  BlockRegions regions(work);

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
    // Text entries keep the block half in place (their history is built
    // from it); the others decode into the next region.
    uint8_t* block = entryIsText ? work + BlockSize : regions.block();
    uint8_t* base = block - BlockSize;
    size_t outPos = BlockSize;
    // A block coded without reduction is summed while it is decoded; a text
    // block is summed with its CRs back, after it.
    uint16_t blockCheck = 0;
    bool damaged = DecodeBlock(length, in, outPos, code, base, distances, lengths,
                               text ? nullptr : &blockCheck);
    size_t m = outPos - BlockSize;
    if (!entryIsText) regions.Decoded(m);
    if (damaged) return false;
    streams.ProgressShow(1.0 - (double(remaining) + double(length) / 3.0) / total);
    lengths.Done();
    distances.Done();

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
    if (remaining != 0 && !text) {
      if (entryIsText) {
        std::memcpy(work, block, BlockSize);
      } else {
        regions.Advance();
      }
    }
    streams.ProgressShow(1.0 - double(remaining) / total);
  }
  return true;
}

}  // namespace kelvo
