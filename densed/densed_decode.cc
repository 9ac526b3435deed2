// The decoder: the per-entry decoding loop. Reads each PackedBlock, decodes
// it into the block half, restores the CRs of text blocks, sums and writes
// the block, and builds the next history. Any damage ends the entry at once.
#include <cstring>
#include <optional>

#include "densed/block_check.h"
#include "densed/block_decoder.h"
#include "densed/block_pair.h"
#include "densed/block_tokens.h"
#include "densed/code_table.h"
#include "densed/densed.h"
#include "densed/rotate_sum_wide.h"
#include "densed/text_reduction.h"
#include "densed/waiting_sums.h"

namespace kelvo {
namespace {

// Where the blocks of an entry without text blocks are decoded: in the
// WorkBuffer's further regions, one after the other, each with the region
// before it, the previous block, as its history right in front of it. So
// the history is never copied but when the regions run out, and the match
// copies may run past a block's end. The block half keeps what it held
// (for the first block's tail) until the entry ends; then it gets what it
// would hold had every block been decoded there: the last block's bytes
// and, past a short block, the tail of the block before.
class BlockRegions {
 public:
  // The first block goes here, after the seven-filled history.
  static constexpr size_t FirstHistory = 2;

  explicit BlockRegions(uint8_t* work)
      : work_(work), block_(work + (FirstHistory + 1) * BlockSize) {}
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
  uint8_t* half() const { return work_ + BlockSize; }

  // Past a short block, the bytes of the block before it: the first block's
  // are those the block half held, a later block's those of the region in
  // front.
  void KeepTail() {
    const uint8_t* before = moved_ ? block_ - BlockSize : half();
    if (decoded_ < BlockSize)
      std::memcpy(block_ + decoded_, before + decoded_, BlockSize - decoded_);
  }

  void Settle() {
    if (!moved_) {
      // One block: the block half keeps its tail.
      std::memcpy(half(), block_, decoded_);
    } else {
      KeepTail();
      if (block_ != half()) std::memcpy(half(), block_, BlockSize);
    }
    // The first further region starts with the WorkBuffer's zeroed room.
    std::memset(work_ + WorkBufferSize, 0, DensedDecoder::WorkBufferRoom - DecodeRegions * BlockSize);
  }

  uint8_t* work_;
  uint8_t* block_;
  size_t decoded_ = 0;
  bool moved_ = false;
};

// With the wide sum, a block decoded into the regions waits there for the
// next few to be summed with them (WaitingSums). The regions keep a block's
// bytes for as long: it is written over only some regions later, and an
// empty block sums the waiting ones as the regions move on past it.
// The first pass through the regions, from the first block's on, is the
// shortest: the waiting blocks and the one being decoded fit in it, and so
// the copies that run past that one's end never reach a waiting block.
static_assert(DecodeRegions - BlockRegions::FirstHistory - 1 >= SideBySideMost,
              "the waiting blocks and the one decoded need regions of their own");

static_assert(DensedDecoder::WorkBufferRoom - DecodeRegions * BlockSize >= WideCopyRoom,
              "the last region needs room for wide copies");

#if !defined(KELVO_COMPACT)
// Two blocks are decoded as a pair when their codes have at least this many
// bytes together: the look-ups of blocks with many bits a byte (mostly
// literals) gain the most from being overlapped, while blocks that code to
// fewer bytes have more and longer matches, whose second restoring from the
// tokens costs about what the overlap gains.
constexpr size_t PairMinCode = 32768;
#endif

// One block as it was read: its code, its tables (with its header read)
// and what of the entry was left after it.
struct ReadBlock {
  uint8_t* code;
  BlockTables* tables;
  BitReader in{nullptr};
  size_t length = 0;
  bool text = false;
  uint32_t remaining = 0;
};

}  // namespace

#if !defined(KELVO_COMPACT)
struct DensedDecoder::PairBuffers {
  CodecBuffer code{CodeBufferRoom};
  BlockTables tables;
  BlockTokens tokens;
};
#else
struct DensedDecoder::PairBuffers {};
#endif

DensedDecoder::DensedDecoder()
    : work_(WorkBufferRoom), code_(CodeBufferRoom), tables_(std::make_unique<BlockTables>()) {}

DensedDecoder::~DensedDecoder() = default;

size_t DensedDecoder::PairMemoryBytes() {
#if !defined(KELVO_COMPACT)
  return sizeof(PairBuffers) + CodeBufferRoom + BlockTokens::MemoryBytes();
#else
  return 0;
#endif
}

CodecResult DensedDecoder::Decode(DensedStreams& streams, uint32_t packedSize, uint16_t& check,
                                  bool entryIsText) {
  uint8_t* work = work_.data();
  const double total = packedSize != 0 ? double(packedSize) : 1.0;
  streams.ProgressStart(int32_t(packedSize));
  uint32_t remaining = packedSize;
  std::optional<BlockRegions> regions;
  // Where the wide sum is at hand, a block is summed after it is decoded,
  // from the cache, which is quicker than the sum beside the decoding.
  const bool sumAfter = WideRotateSumAvailable();
  WaitingSums waiting(check);
  // The seven-filled history of the first block. The regions' copy is
  // written only as far back as the block's matches reach into it.
  size_t unfilledHistory = 0;
  if (entryIsText) {
    std::memset(work, HistoryFill, BlockSize);
  } else {
    regions.emplace(work);
    unfilledHistory = BlockSize;
  }

  // The blocks of an entry without text blocks are decoded two at a time
  // where both have symbols (DecodeBlockPair): the next block is read ahead
  // (the reads keep their order, and every write and progress call comes
  // as when the blocks are decoded one by one), and damage found reading it
  // waits until the block before has been written (a stream failure ends
  // the entry at once). The second block's buffers are made when first
  // needed. (Not in the compact build.)
  // The tables are the decoder's own, kept from entry to entry, so that
  // their decoding tables keep their storage: a small entry then costs no
  // allocation at all.
  ReadBlock blocks[2] = {{code_.data(), tables_.get()}, {nullptr, nullptr}};
#if !defined(KELVO_COMPACT)
  const bool pairing = !entryIsText;
#endif

  // Reads the next block and its header into b: Done, or what ends the entry.
  auto readBlock = [&](ReadBlock& b) {
    if (remaining < 2) return CodecResult::Damaged;  // no room for a length word
    uint8_t lengthWord[2];
    if (streams.ReadLengthWord(lengthWord) != StreamStatus::Ok) return CodecResult::StreamFailed;
    uint16_t word = uint16_t(lengthWord[0] | (lengthWord[1] << 8));
    b.text = entryIsText && (word & TextBlockFlag) != 0;
    b.length = word & CodeLengthMask;
    if (b.length > remaining - 2) return CodecResult::Damaged;
    size_t got = 0;
    if (streams.ReadCode(b.code, b.length, got) != StreamStatus::Ok)
      return CodecResult::StreamFailed;
    if (got != b.length) return CodecResult::Damaged;
    remaining -= uint32_t(b.length) + 2;
    b.remaining = remaining;
    std::memset(b.code + b.length, 0, CodeTailRoom);

    b.in = BitReader(b.code);
    BlockStatus header = ReadBlockHeader(b.length, b.in, *b.tables);
    if (header == BlockStatus::BadCodeLengthCode) return CodecResult::BadCodeLengthCode;
    if (header != BlockStatus::Intact) return CodecResult::Damaged;
    return CodecResult::Done;
  };
  // The progress at a block with thirds of its code still to go (2, 1, 0:
  // read, decoded, written).
  auto progressAt = [&](const ReadBlock& b, double thirds) {
    streams.ProgressShow(1.0 - (double(b.remaining) + thirds * double(b.length) / 3.0) / total);
  };
  // Writes the m bytes of a block decoded at block (not a text block);
  // blockCheck is its sum when it was summed along.
  auto writeBlock = [&](const uint8_t* block, size_t m, uint16_t blockCheck, bool summed) {
    // (No encoder gives an empty block; writing nothing would be a failed
    // write of the block I/O, so an empty block adds nothing instead; the
    // blocks waiting for their sums are summed now, as the regions move on
    // past it.)
    if (m == 0) {
      waiting.SumWaiting();
      return StreamStatus::Ok;
    }
    if (!summed) blockCheck = regions && sumAfter ? waiting.Take(block, m) : BlockCheck(block, m);
    return streams.WriteSummedOutput(block, m, blockCheck, check);
  };

#if !defined(KELVO_COMPACT)
  // A block of a pair decoded (its m bytes at block, with its status):
  // written, and its region left for the next when `advance`.
  auto finishPaired = [&](const ReadBlock& x, const uint8_t* block, size_t m,
                          BlockStatus status, bool advance) {
    regions->Decoded(m);
    if (status != BlockStatus::Intact) return CodecResult::Damaged;
    progressAt(x, 1.0);
    x.tables->lengths.Done();
    x.tables->distances.Done();
    if (writeBlock(block, m, 0, false) != StreamStatus::Ok) return CodecResult::StreamFailed;
    if (advance) regions->Advance();
    progressAt(x, 0.0);
    return CodecResult::Done;
  };
#endif

  int current = 0;
  bool currentRead = false;
  while (currentRead || remaining != 0) {
    ReadBlock& a = blocks[current];
    if (!currentRead) {
      if (CodecResult r = readBlock(a); r != CodecResult::Done) return r;
    }
    currentRead = false;
    progressAt(a, 2.0);
    // Text entries keep the block half in place (their history is built
    // from it); the others decode into the next region.
    uint8_t* block = entryIsText ? work + BlockSize : regions->block();
    uint8_t* base = block - BlockSize;
    size_t outPos = BlockSize;
    BlockStatus body;
    // What reading the block after a ended with, given after a is written.
    CodecResult laterRead = CodecResult::Done;
#if !defined(KELVO_COMPACT)
    ReadBlock& b = blocks[current ^ 1];
    bool paired = false;
    if (pairing && a.remaining != 0 && PairableBlock(*a.tables)) {
      if (!pair_) pair_ = std::make_unique<PairBuffers>();
      if (blocks[1].code == nullptr) blocks[1] = {pair_->code.data(), &pair_->tables};
      laterRead = readBlock(b);
      // A stream that failed is called no more.
      if (laterRead == CodecResult::StreamFailed) return laterRead;
      currentRead = laterRead == CodecResult::Done;
      paired = currentRead && PairableBlock(*b.tables) && a.length + b.length >= PairMinCode;
    }
    BlockStatus secondStatus = BlockStatus::Damaged;
    if (paired) {
      body = DecodeBlockPair({a.length, &a.in, a.code, a.tables}, outPos, base, unfilledHistory,
                             {b.length, &b.in, b.code, b.tables}, pair_->tokens, secondStatus);
    } else
#endif
    {
      // A block coded without reduction is summed while it is decoded (or
      // after it, with the wide sum); a text block is summed with its CRs
      // back, after it.
      uint16_t blockCheck = 0;
      body = DecodeBlock(a.length, a.in, outPos, a.code, base, a.tables->distances,
                         a.tables->lengths, a.text || sumAfter ? nullptr : &blockCheck,
                         !entryIsText, unfilledHistory);
      unfilledHistory = 0;
      size_t m = outPos - BlockSize;
      if (regions) regions->Decoded(m);
      if (body != BlockStatus::Intact) return CodecResult::Damaged;
      progressAt(a, 1.0);
      a.tables->lengths.Done();
      a.tables->distances.Done();

      if (a.text) {
        // The block's code is no longer needed: restore the CRs into the
        // CodeBuffer and write from there. A block growing past the block
        // half is damaged.
        size_t expanded = ExpandTextTo(block, m, a.code, BlockSize);
        if (expanded > BlockSize) return CodecResult::Damaged;
        if (a.remaining != 0) {
          // The next history: the reduced bytes as decoded, then spaces.
          std::memcpy(work, block, m);
          std::memset(work + m, ' ', BlockSize - m);
        }
        if (expanded != 0 && streams.WriteOutput(a.code, expanded, check) != StreamStatus::Ok)
          return CodecResult::StreamFailed;
      } else if (writeBlock(block, m, blockCheck, !sumAfter) != StreamStatus::Ok) {
        return CodecResult::StreamFailed;
      }
      if (a.remaining != 0 && !a.text) {
        if (entryIsText) {
          std::memcpy(work, block, BlockSize);
        } else {
          regions->Advance();
        }
      }
      progressAt(a, 0.0);
      if (laterRead != CodecResult::Done) return laterRead;
      // A block read ahead is decoded next.
      if (currentRead) current ^= 1;
      continue;
    }
#if !defined(KELVO_COMPACT)
    // The first of the pair, decoded but not summed.
    unfilledHistory = 0;
    if (CodecResult r = finishPaired(a, block, outPos - BlockSize, body, true);
        r != CodecResult::Done)
      return r;

    // The second, restored from its tokens against the first.
    currentRead = false;
    progressAt(b, 2.0);
    block = regions->block();
    if (CodecResult r = finishPaired(b, block, RestoreDecodedTokens(pair_->tokens, block),
                                     secondStatus, b.remaining != 0);
        r != CodecResult::Done)
      return r;
#endif
  }
  return CodecResult::Done;
}

}  // namespace kelvo
