// The block-parallel decoder: the caller's thread reads the blocks into a
// window; workers decode each block's header and symbols into tokens; the
// caller's thread restores the bytes from the tokens, block after block, in
// a ring where each block lies right after the one before, sums and writes
// them with the one-thread decoder's calls and leaves its WorkBuffer as it
// would.
#include "densed/parallel_decoder.h"

#include <cstring>

#include "densed/block_decoder.h"
#include "densed/block_pair.h"
#include "densed/block_tokens.h"
#include "densed/code_table.h"
#include "densed/rotate_sum.h"
#include "densed/rotate_sum_wide.h"
#include "densed/text_reduction.h"
#include "densed/waiting_sums.h"

namespace kelvo {

struct DensedParallelDecoder::Worker {
  BlockTables tables;
};

// One block of the window: what reading it found, its code, and what its
// worker made of it.
struct DensedParallelDecoder::Slot {
  CodecBuffer code{CodeBufferRoom};
  BlockTokens tokens;
  uint32_t remaining = 0;  // entry bytes left after this block
  uint16_t length = 0;     // code bytes
  bool text = false;       // a text block
  bool readDamaged = false;  // its length word or code is damaged: no tokens
  BlockStatus header = BlockStatus::Intact;
  BlockStatus body = BlockStatus::Intact;
  bool decoded = false;  // the worker is done with it; guarded by mutex_
};

namespace {

// Where the one-thread decoder keeps the blocks of an entry without text
// blocks: the first in this region, each further one in the next, and the
// block in the last region copied into the first before the block after it
// goes into the second.
constexpr unsigned FirstBlockRegion = 3;

// The sums of the blocks restored in the ring are taken a few blocks at a
// time, as the one-thread decoder takes them (WaitingSums): a block written
// waits in the ring for the next few.

// The places of the ring. Restoring a block reads the one before it and
// writes past its own end into the next place, while the blocks of the
// waiting sums (the last few written, one after the other: an empty block
// ends the wait) and, on a failure, the last block written must stay.
constexpr uint32_t RingBlocks = 8;
static_assert(RingBlocks >= SideBySideMost + 3, "the ring holds the waiting blocks");

}  // namespace

DensedParallelDecoder::DensedParallelDecoder(unsigned workers) : workers_(workers < 1 ? 1 : workers) {
  if (workers_ == 1) return;
  for (unsigned k = 0; k < workers_; ++k) {
    workerStates_.push_back(std::make_unique<Worker>());
    idle_.push_back(workerStates_.back().get());
  }
  for (unsigned k = 0; k < workers_ * BlocksPerWorker; ++k) slots_.push_back(std::make_unique<Slot>());
  ring_ = std::make_unique<CodecBuffer>(RingBytes());
}

DensedParallelDecoder::~DensedParallelDecoder() = default;

size_t DensedParallelDecoder::MemoryBytes() const {
  const size_t decoder = sizeof(BlockTables) + DensedDecoder::WorkBufferRoom + CodeBufferRoom +
                         DensedDecoder::PairMemoryBytes();
  const size_t slot = sizeof(Slot) + CodeBufferRoom + BlockTokens::MemoryBytes();
  return sizeof *this + decoder + workerStates_.size() * sizeof(Worker) + slots_.size() * slot +
         (ring_ != nullptr ? RingBytes() : 0);
}

size_t DensedParallelDecoder::RingBytes() const {
  return (1 + RingBlocks) * BlockSize + WideCopyRoom;
}

uint8_t* DensedParallelDecoder::RingBlock(uint32_t index) const {
  return ring_->data() + BlockSize + size_t(index % RingBlocks) * BlockSize;
}

void DensedParallelDecoder::Serve(Worker& worker) {
  for (;;) {
    Slot* slot;
    bool text;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (taken_ == ready_) {
        // Told under the lock: once the caller sees no task running, no
        // task touches the decoder again.
        idle_.push_back(&worker);
        --inFlight_;
        if (callerWaits_) changed_.notify_one();
        return;
      }
      slot = &SlotOf(taken_++);
      text = textEntry_;
    }
    uint8_t* code = slot->code.data();
    std::memset(code + slot->length, 0, CodeTailRoom);
    BitReader in(code);
    BlockTables& tables = worker.tables;
    slot->header = ReadBlockHeader(slot->length, in, tables);
    slot->body = BlockStatus::Intact;
    if (slot->header == BlockStatus::Intact) {
      slot->body = DecodeBlockTokens(slot->length, in, code, tables.distances, tables.lengths,
                                     slot->tokens);
      // A text entry's blocks are restored in the WorkBuffer, with copies
      // that write nothing past a block: what rests on the block alone is
      // restored here. Other blocks are restored whole from their tokens.
      if (text) ResolveBlockTokens(slot->tokens);
      tables.lengths.Done();
      tables.distances.Done();
    }
    std::lock_guard<std::mutex> lock(mutex_);
    slot->decoded = true;
    if (slot->header != BlockStatus::Intact || slot->body != BlockStatus::Intact) damageSeen_ = true;
    if (callerWaits_ && slot == callerWaitsFor_) changed_.notify_one();
  }
}

void DensedParallelDecoder::RestoreInRing(uint32_t index) {
  Slot& slot = SlotOf(index);
  uint8_t* const block = RingBlock(index);
  // The history is the BlockSize bytes in front of the block: the block
  // before it, but for the first block in the ring, in front of which the
  // sevens go for the entry's first block and a copy of the ring's last
  // block for every later one. Past a short block the next history keeps
  // the bytes of the block before it; past a short first block, those the
  // block half held.
  uint8_t* const history = block - BlockSize;
  const uint8_t* tail = history;
  if (index == 0) {
    std::memset(history, HistoryFill, BlockSize);
    tail = firstTail_;
  } else if (history == ring_->data()) {
    std::memcpy(history, RingBlock(index - 1), BlockSize);
  }
  const BlockTokens& tokens = slot.tokens;
  const size_t m = tokens.size;
  // The copies write up to WideCopyRoom - 1 bytes past the block's last
  // byte: into the place of the next block, restored later, or into the
  // room past the ring. That place holds a block written long before.
  if (tokens.stored) {
    std::memcpy(block, slot.code.data() + 2, m);
  } else {
    RestoreDecodedTokens(tokens, block);
  }
  if (m < BlockSize) std::memcpy(block + m, tail + m, BlockSize - m);
}

DensedParallelDecoder::Worker* DensedParallelDecoder::TakeIdle() {
  if (idle_.empty()) return nullptr;
  Worker* worker = idle_.back();
  idle_.pop_back();
  ++inFlight_;
  return worker;
}

void DensedParallelDecoder::StopWorkers() {
  std::unique_lock<std::mutex> lock(mutex_);
  ready_ = taken_;  // the blocks not yet taken are dropped
  WaitLocked(lock, [&] { return inFlight_ == 0; });
}

CodecResult DensedParallelDecoder::Decode(DensedStreams& streams, DensedTaskRunner& runner,
                                          uint32_t packedSize, uint16_t& check, bool entryIsText,
                                          ParallelDecodeStats* stats) {
  if (workers_ == 1) {
    if (stats != nullptr) *stats = ParallelDecodeStats{};
    if (stats != nullptr) stats->plainPath = true;
    return plain_.Decode(streams, packedSize, check, entryIsText);
  }
  if (stats != nullptr) *stats = ParallelDecodeStats{};
  uint8_t* work = plain_.WorkBuffer();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    taken_ = ready_ = 0;
    damageSeen_ = false;
    textEntry_ = entryIsText;
  }
  firstTail_ = work + BlockSize;
  // When an entry without text blocks ends, however it ends, the block
  // half gets what the one-thread decoder leaves there: the bytes of the
  // block it stopped at (with the tail of the block before, past a short
  // one), or of the last one before it; and its zeroed room. Made before
  // the stopper, so that it settles only once no task runs.
  struct Settler {
    DensedParallelDecoder& decoder;
    uint8_t* work;
    bool text;
    int64_t at = -1;  // the block whose bytes the block half gets, if any
    ~Settler() {
      if (text) return;
      if (at >= 0) std::memcpy(work + BlockSize, decoder.RingBlock(uint32_t(at)), BlockSize);
      std::memset(work + WorkBufferSize, 0, DensedDecoder::WorkBufferRoom - DecodeRegions * BlockSize);
    }
  } settler{*this, work, entryIsText};
  // Made after the settler, so that the waiting blocks are summed before
  // it takes its block.
  WaitingSums sums(check);
  // Whichever way Decode returns, no task of it runs on afterwards.
  struct Stopper {
    DensedParallelDecoder& decoder;
    ~Stopper() { decoder.StopWorkers(); }
  } stopper{*this};

  const double total = packedSize != 0 ? double(packedSize) : 1.0;
  streams.ProgressStart(int32_t(packedSize));
  if (entryIsText) std::memset(work, HistoryFill, BlockSize);

  uint32_t toRead = packedSize;  // entry bytes not yet read
  uint32_t read = 0;             // blocks read
  bool readEnded = toRead == 0;
  // A slot is read into again once the block after its block is written
  // (the block's place in the ring is restored into again even later).
  const uint32_t window = uint32_t(slots_.size()) - 1;

  // Reads the next block into its slot and hands it to the workers. False
  // when a stream routine failed.
  auto readBlock = [&]() {
    Slot& slot = SlotOf(read);
    slot.readDamaged = false;
    slot.decoded = false;
    // A block that cannot be read whole is damaged there: reading ends and
    // the block is reported when its turn comes.
    auto damaged = [&]() {
      slot.readDamaged = true;
      slot.decoded = true;
      readEnded = true;
      ++read;
      return true;
    };
    if (toRead < 2) return damaged();  // no room for a length word
    uint8_t lengthWord[2];
    if (streams.ReadLengthWord(lengthWord) != StreamStatus::Ok) return false;
    uint16_t word = uint16_t(lengthWord[0] | (lengthWord[1] << 8));
    size_t length = word & CodeLengthMask;
    if (length > toRead - 2) return damaged();
    size_t got = 0;
    if (streams.ReadCode(slot.code.data(), length, got) != StreamStatus::Ok) return false;
    if (got != length) return damaged();
    toRead -= uint32_t(length) + 2;
    slot.length = uint16_t(length);
    slot.text = entryIsText && (word & TextBlockFlag) != 0;
    slot.remaining = toRead;
    ++read;
    if (toRead == 0) readEnded = true;
    Worker* worker = nullptr;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ready_ = read;
      if (damageSeen_) readEnded = true;
      // A running task takes the blocks read after its own; another one
      // is started only where more than three blocks wait for each task
      // (every start may cost this thread a wake-up of a thread).
      if (ready_ - taken_ > 3 * inFlight_) worker = TakeIdle();
    }
    if (worker != nullptr) runner.Run([this, worker] { Serve(*worker); });
    return true;
  };

  // The progress of a block: after its header, after its symbols, after
  // its write.
  auto progress = [&](uint32_t remaining, uint16_t length, double thirds) {
    streams.ProgressShow(1.0 - (double(remaining) + thirds * double(length) / 3.0) / total);
  };

  // The one-thread decoder's region of the next block (see FirstBlockRegion).
  unsigned region = FirstBlockRegion;

  for (uint32_t index = 0;; ++index) {
    // The window is filled up once half of it is free, so that the tasks
    // get blocks by the handful rather than one at a time.
    if (!readEnded && read - index <= window / 2) {
      while (!readEnded && read - index < window) {
        if (!readBlock()) return CodecResult::StreamFailed;
      }
    }
    if (index == read) return CodecResult::Done;
    Slot& slot = SlotOf(index);
    if (slot.readDamaged) return CodecResult::Damaged;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      callerWaitsFor_ = &slot;
      WaitLocked(lock, [&] { return slot.decoded; });
      callerWaitsFor_ = nullptr;
    }
    if (slot.header != BlockStatus::Intact) {
      if (slot.header == BlockStatus::BadCodeLengthCode) return CodecResult::BadCodeLengthCode;
      return CodecResult::Damaged;
    }
    if (stats != nullptr) ++stats->blocks;
    const BlockTokens& tokens = slot.tokens;
    const size_t m = tokens.size;
    const bool last = slot.remaining == 0;
    if (stats != nullptr) stats->bytes += m;

    if (!entryIsText) {
      // Restored here, in order: each block's bytes are the history of
      // the next, and this thread sums and writes them from the ring
      // anyway (where another thread restored them, the lines of the
      // ring would go back and forth between the two, which costs more
      // than the restore).
      RestoreInRing(index);
      if (slot.body != BlockStatus::Intact) {
        settler.at = index;
        progress(slot.remaining, slot.length, 2.0);
        return CodecResult::Damaged;
      }
      const uint8_t* bytes = RingBlock(index);
      if (m == 0) sums.SumWaiting();
      progress(slot.remaining, slot.length, 2.0);
      progress(slot.remaining, slot.length, 1.0);
      if (m != 0 && streams.WriteSummedOutput(bytes, m, sums.Take(bytes, m), check) != StreamStatus::Ok) {
        settler.at = index;
        return CodecResult::StreamFailed;
      }
      settler.at = index;
      if (!last) {
        // The one-thread decoder moves the block in its last region to the
        // first: that stays there until it moves another one.
        if (region + 1 == DecodeRegions) {
          std::memcpy(work, bytes, BlockSize);
          region = 1;
        } else {
          ++region;
        }
      }
      progress(slot.remaining, slot.length, 0.0);
      continue;
    }

    // A text entry: each block is written before the next is restored, since
    // its history is built in place.
    uint8_t* block = work + BlockSize;
    uint8_t* code = slot.code.data();
    RestoreBlockTokens(tokens, code, block, false);
    progress(slot.remaining, slot.length, 2.0);
    if (slot.body != BlockStatus::Intact) return CodecResult::Damaged;
    progress(slot.remaining, slot.length, 1.0);
    if (slot.text) {
      // The code is no longer needed: the CRs are restored into it.
      size_t expanded = ExpandTextTo(block, m, code, BlockSize);
      if (expanded > BlockSize) return CodecResult::Damaged;
      if (!last) {
        std::memcpy(work, block, m);
        std::memset(work + m, ' ', BlockSize - m);
      }
      if (expanded != 0 && streams.WriteOutput(code, expanded, check) != StreamStatus::Ok)
        return CodecResult::StreamFailed;
    } else {
      if (m != 0) {
        const uint16_t blockCheck = uint16_t(RotateSum(0, block, block + m) + m);
        if (streams.WriteSummedOutput(block, m, blockCheck, check) != StreamStatus::Ok)
          return CodecResult::StreamFailed;
      }
      if (!last) std::memcpy(work, block, BlockSize);
    }
    progress(slot.remaining, slot.length, 0.0);
  }
}

}  // namespace kelvo
