// The block-parallel decoder: the caller's thread reads the blocks into a
// window; workers decode each block's header and symbols into tokens and
// restore what of the block rests on its own bytes; the caller's thread
// copies each block into the one-thread decoder's buffers in order and
// replays the matches that rest on the history; workers sum the blocks so
// restored, and the caller's thread writes them a few blocks behind, with
// the one-thread decoder's calls.
#include "densed/parallel_decoder.h"

#include <cstring>

#include "densed/block_decoder.h"
#include "densed/block_tokens.h"
#include "densed/code_table.h"
#include "densed/rotate_sum.h"
#include "densed/text_reduction.h"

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

// The regions of the WorkBuffer the blocks of an entry without text blocks
// are restored into, as the one-thread decoder lays them: one after the
// other, each with the region before it, the previous block, as its
// history; the last one moved back when the regions run out. When the
// entry ends, the block half gets what it would hold had every block been
// decoded there: the last block's bytes and, past a short block, the tail
// of the block before.
class Regions {
 public:
  static constexpr size_t FirstHistory = 2;

  explicit Regions(uint8_t* work) : work_(work), block_(work + (FirstHistory + 1) * BlockSize) {
    // The seven-filled history of the first block.
    std::memset(block_ - BlockSize, HistoryFill, BlockSize);
  }
  Regions(const Regions&) = delete;
  Regions& operator=(const Regions&) = delete;
  ~Regions() { Settle(); }

  // Ends the entry at the block in region, an earlier one than block()
  // (with no move back since), whose tail its Advance has already kept.
  void SettleAt(uint8_t* region) {
    block_ = region;
    decoded_ = BlockSize;
    moved_ = true;
  }

  uint8_t* block() const { return block_; }
  void Decoded(size_t m) { decoded_ = m; }

  // Whether the next Advance moves the block back to the first regions.
  bool AdvanceMoves() const { return block_ + 2 * BlockSize > work_ + DecodeRegions * BlockSize; }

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

  void KeepTail() {
    const uint8_t* before = moved_ ? block_ - BlockSize : half();
    if (decoded_ < BlockSize)
      std::memcpy(block_ + decoded_, before + decoded_, BlockSize - decoded_);
  }

  void Settle() {
    if (!moved_) {
      std::memcpy(half(), block_, decoded_);
    } else {
      KeepTail();
      if (block_ != half()) std::memcpy(half(), block_, BlockSize);
    }
    std::memset(work_ + WorkBufferSize, 0, DensedDecoder::WorkBufferRoom - DecodeRegions * BlockSize);
  }

  uint8_t* work_;
  uint8_t* block_;
  size_t decoded_ = 0;
  bool moved_ = false;
};

static_assert(DensedDecoder::WorkBufferRoom - DecodeRegions * BlockSize >= TokenCopyRoom,
              "the last region needs room for wide restores");

}  // namespace

DensedParallelDecoder::DensedParallelDecoder(unsigned workers) : workers_(workers < 1 ? 1 : workers) {
  if (workers_ == 1) return;
  for (unsigned k = 0; k < workers_; ++k) {
    workerStates_.push_back(std::make_unique<Worker>());
    idle_.push_back(workerStates_.back().get());
  }
  for (unsigned k = 0; k < workers_ * BlocksPerWorker; ++k) slots_.push_back(std::make_unique<Slot>());
}

DensedParallelDecoder::~DensedParallelDecoder() = default;

size_t DensedParallelDecoder::MemoryBytes() const {
  const size_t decoder = sizeof(BlockTables) + DensedDecoder::WorkBufferRoom + CodeBufferRoom +
                         DensedDecoder::PairMemoryBytes();
  const size_t slot = sizeof(Slot) + CodeBufferRoom + BlockTokens::MemoryBytes();
  return sizeof *this + decoder + workerStates_.size() * sizeof(Worker) + slots_.size() * slot;
}

void DensedParallelDecoder::Serve(Worker& worker) {
  for (;;) {
    Slot* slot;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      if (sumsTaken_ != sumsReady_) {
        // A block waiting for its sum to be written comes first.
        SumJob& job = sumJobs_[sumsTaken_++ % SumJobCount];
        lock.unlock();
        const uint16_t sum = uint16_t(RotateSum(0, job.bytes, job.bytes + job.n) + job.n);
        lock.lock();
        job.sum = sum;
        job.done = true;
        if (callerWaits_) changed_.notify_one();
        continue;
      }
      if (taken_ == ready_) {
        // Told under the lock: once the caller sees no task running, no
        // task touches the decoder again.
        idle_.push_back(&worker);
        --inFlight_;
        if (callerWaits_) changed_.notify_one();
        return;
      }
      slot = &SlotOf(taken_++);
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
      ResolveBlockTokens(slot->tokens);
      tables.lengths.Done();
      tables.distances.Done();
    }
    std::lock_guard<std::mutex> lock(mutex_);
    slot->decoded = true;
    if (slot->header != BlockStatus::Intact || slot->body != BlockStatus::Intact) damageSeen_ = true;
    if (callerWaits_) changed_.notify_one();
  }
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
  sumsReady_ = sumsTaken_;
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
  {
    std::lock_guard<std::mutex> lock(mutex_);
    taken_ = ready_ = 0;
    sumsTaken_ = sumsReady_ = 0;
    damageSeen_ = false;
  }
  // Made before the stopper, so that it settles the block half only once
  // no task reads a block in it any more.
  std::unique_ptr<Regions> regions;
  // Whichever way Decode returns, no task of it runs on afterwards.
  struct Stopper {
    DensedParallelDecoder& decoder;
    ~Stopper() { decoder.StopWorkers(); }
  } stopper{*this};

  uint8_t* work = plain_.WorkBuffer();
  const double total = packedSize != 0 ? double(packedSize) : 1.0;
  streams.ProgressStart(int32_t(packedSize));
  if (entryIsText) {
    std::memset(work, HistoryFill, BlockSize);
  } else {
    regions = std::make_unique<Regions>(work);
  }

  uint32_t toRead = packedSize;  // entry bytes not yet read
  uint32_t read = 0;             // blocks read
  bool readEnded = toRead == 0;
  const uint32_t window = uint32_t(slots_.size());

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
      // running (every start may cost this thread a wake-up of a thread).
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

  // Blocks of an entry without text blocks are restored ahead of their
  // writes, while workers sum the blocks restored before: each waits in
  // `pending` (oldest first) until its sum is back. The regions of the
  // pending blocks are not moved: before the regions run out, every
  // pending block is written.
  struct Pending {
    uint32_t remaining;
    uint16_t length;
    uint8_t* region;
    size_t m;
    uint32_t job;
  };
  Pending pending[SumJobCount];
  uint32_t pendingFirst = 0, pendingCount = 0;
  uint32_t jobs = 0;  // sum jobs handed out
  auto writeOldest = [&]() {
    Pending& p = pending[pendingFirst % SumJobCount];
    uint16_t blockCheck = 0;
    if (p.m != 0) {
      SumJob& job = sumJobs_[p.job % SumJobCount];
      bool mine = false;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        if (sumsTaken_ == p.job) {
          // No worker has taken it yet: sum it here rather than wait.
          ++sumsTaken_;
          mine = true;
        } else {
          WaitLocked(lock, [&] { return job.done; });
          blockCheck = job.sum;
        }
      }
      if (mine) blockCheck = uint16_t(RotateSum(0, job.bytes, job.bytes + job.n) + job.n);
    }
    progress(p.remaining, p.length, 2.0);
    progress(p.remaining, p.length, 1.0);
    if (p.m != 0 &&
        streams.WriteSummedOutput(p.region, p.m, blockCheck, check) != StreamStatus::Ok) {
      // What the one-thread decoder leaves when it stops at this block.
      if (pendingCount > 1 || p.region != regions->block()) regions->SettleAt(p.region);
      return false;
    }
    progress(p.remaining, p.length, 0.0);
    ++pendingFirst;
    --pendingCount;
    return true;
  };
  auto writePending = [&]() {
    while (pendingCount != 0) {
      if (!writeOldest()) return false;
    }
    return true;
  };

  for (uint32_t index = 0;; ++index) {
    // The window is filled up once half of it is free, so that the tasks
    // get blocks by the handful rather than one at a time.
    if (!readEnded && read - index <= window / 2) {
      while (!readEnded && read - index < window) {
        if (!readBlock()) return CodecResult::StreamFailed;
      }
    }
    if (index == read) return writePending() ? CodecResult::Done : CodecResult::StreamFailed;
    Slot& slot = SlotOf(index);
    {
      std::unique_lock<std::mutex> lock(mutex_);
      WaitLocked(lock, [&] { return slot.decoded; });
    }
    if (slot.readDamaged || slot.header != BlockStatus::Intact) {
      if (!writePending()) return CodecResult::StreamFailed;
      if (slot.header == BlockStatus::BadCodeLengthCode) return CodecResult::BadCodeLengthCode;
      return CodecResult::Damaged;
    }
    if (stats != nullptr) ++stats->blocks;
    uint8_t* block = entryIsText ? work + BlockSize : regions->block();
    const BlockTokens& tokens = slot.tokens;
    uint8_t* code = slot.code.data();
    const size_t replayed = RestoreBlockTokens(tokens, code, block, !entryIsText);
    const size_t m = tokens.size;
    if (stats != nullptr) {
      stats->bytes += m;
      stats->replayed += replayed;
    }
    const bool last = slot.remaining == 0;
    if (!entryIsText) {
      regions->Decoded(m);
      if (slot.body != BlockStatus::Intact) {
        if (!writePending()) return CodecResult::StreamFailed;
        progress(slot.remaining, slot.length, 2.0);
        return CodecResult::Damaged;
      }
      if (pendingCount == SumJobCount) {
        if (!writeOldest()) return CodecResult::StreamFailed;
      }
      Pending& p = pending[(pendingFirst + pendingCount++) % SumJobCount];
      p = Pending{slot.remaining, slot.length, block, m, jobs};
      if (m != 0) {
        Worker* worker = nullptr;
        {
          std::lock_guard<std::mutex> lock(mutex_);
          SumJob& job = sumJobs_[jobs % SumJobCount];
          job.bytes = block;
          job.n = m;
          job.done = false;
          sumsReady_ = ++jobs;
          if (inFlight_ == 0) worker = TakeIdle();
        }
        if (worker != nullptr) runner.Run([this, worker] { Serve(*worker); });
      }
      if (!last) {
        if (regions->AdvanceMoves() && !writePending()) return CodecResult::StreamFailed;
        regions->Advance();
      }
      continue;
    }

    // A text entry: each block is written before the next is restored, since
    // its history is built in place.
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
