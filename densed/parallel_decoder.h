// The Densed decoder for one large entry on several threads of work, with
// exactly the one-thread decoder's results.
//
// How: every PackedBlock starts with its length word, so the caller's
// thread can read the blocks one after the other (the reads ungarble in
// order) without decoding them. Workers read each block's header into
// their own code tables and decode its symbols into tokens (literals, and
// matches as length and distance), which needs no history: the most of the
// work. The caller's thread restores the bytes from the tokens block after
// block, each against the one before it (copies only, without the symbol
// decoding), and sums and writes them, with the one-thread decoder's
// progress calls and results, and leaves the one-thread decoder's
// WorkBuffer. (In a text entry the workers restore the bytes that rest on
// the block alone, and the caller's thread the rest.)
//
// Use (one entry at a time, from one thread):
//   DensedParallelDecoder decoder(workers);
//   decoder.Decode(streams, runner, packedSize, check, entryIsText);
// Plain() is the one-thread decoder inside: its WorkBuffer holds what each
// entry leaves for the next, whichever of the two decoded it, so the two
// may be used by turns for the entries of one archive. The decoder makes no
// thread of its own: it hands blocks to the runner and waits on them. With
// one worker it is exactly DensedDecoder::Decode.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "densed/densed.h"
#include "densed/parallel_encoder.h"

namespace kelvo {

// What one Decode did, for tests and measurement.
struct ParallelDecodeStats {
  uint32_t blocks = 0;     // blocks whose symbols a worker decoded
  uint64_t bytes = 0;      // bytes those blocks restored
  bool plainPath = false;  // the one-thread decoder decoded the entry
};

class DensedParallelDecoder {
 public:
  // Blocks read ahead per worker, whose tokens wait to be restored.
  static constexpr unsigned BlocksPerWorker = 4;

  // workers: how many blocks may be decoded at the same time (at least 1).
  // Each worker holds code tables; the window of blocks read ahead holds
  // BlocksPerWorker blocks per worker, each with its code and tokens (and
  // room for a text block's bytes), and a ring of a few blocks holds the
  // restored bytes: the memory is fixed per worker (below 1 MiB), whatever
  // the entry's size, and all of it is allocated when the decoder is made
  // (but for what the one-thread decoder inside makes at its first pair of
  // blocks).
  explicit DensedParallelDecoder(unsigned workers);
  ~DensedParallelDecoder();
  DensedParallelDecoder(const DensedParallelDecoder&) = delete;
  DensedParallelDecoder& operator=(const DensedParallelDecoder&) = delete;

  unsigned Workers() const { return workers_; }
  // Bytes the decoder holds at most.
  size_t MemoryBytes() const;
  DensedDecoder& Plain() { return plain_; }
  uint8_t* WorkBuffer() const { return plain_.WorkBuffer(); }

  // As DensedDecoder::Decode, the work spread over the runner. The blocks
  // are read ahead of the bytes written, by a bounded window; among
  // themselves the reads, and among themselves the writes and the progress
  // calls, come in the one-thread decoder's order with its arguments (the
  // bytes to write may lie in another buffer of the decoder's), and
  // the result is its result, at the same block. A stream failure stops
  // everything at once (no stream routine is called after it; blocks read
  // ahead are not written) and gives StreamFailed. Reading stops at a block
  // whose length word or code is damaged, and soon after a worker finds a
  // damaged block.
  CodecResult Decode(DensedStreams& streams, DensedTaskRunner& runner, uint32_t packedSize,
                     uint16_t& check, bool entryIsText, ParallelDecodeStats* stats = nullptr);

  struct Worker;
  struct Slot;

 private:
  // Decodes the blocks read and not yet taken, one after the other, until
  // none is left; then the worker is idle again.
  void Serve(Worker& worker);
  // Restores block index (an entry without text blocks) from its tokens in
  // its place in the ring, with the block before it as its history.
  void RestoreInRing(uint32_t index);
  // The bytes of the ring: room for the history in front, a block for
  // every slot, room for the copies past the last.
  size_t RingBytes() const;
  // Where block index is restored: its slot's place in the ring.
  uint8_t* RingBlock(uint32_t index) const;
  // Waits until no task of this decoder runs, with no block left to take.
  void StopWorkers();
  // An idle worker, now counted as running, or null; under mutex_.
  Worker* TakeIdle();
  Slot& SlotOf(uint32_t index) { return *slots_[index % slots_.size()]; }

  unsigned workers_;
  DensedDecoder plain_;
  std::vector<std::unique_ptr<Worker>> workerStates_;
  std::vector<std::unique_ptr<Slot>> slots_;
  // The restored blocks of an entry without text blocks, one after the
  // other in the order of the slots, with a block of room in front.
  std::unique_ptr<CodecBuffer> ring_;

  // The caller's thread waits until done() holds; the tasks wake it only
  // while it waits.
  template <class Done>
  void WaitLocked(std::unique_lock<std::mutex>& lock, Done done) {
    callerWaits_ = true;
    changed_.wait(lock, done);
    callerWaits_ = false;
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  bool callerWaits_ = false;   // guarded by mutex_
  std::vector<Worker*> idle_;  // guarded by mutex_
  unsigned inFlight_ = 0;      // tasks running; guarded by mutex_
  uint32_t taken_ = 0;         // blocks taken by a worker; guarded by mutex_
  uint32_t ready_ = 0;         // blocks read for the workers; guarded by mutex_
  bool damageSeen_ = false;    // a worker found a damaged block; guarded by mutex_

  bool textEntry_ = false;      // guarded by mutex_
  const uint8_t* firstTail_ = nullptr;  // past a short first block: the block half's bytes
  // The slot the caller's thread waits for, which the worker decoding it
  // wakes it for. Guarded by mutex_.
  const Slot* callerWaitsFor_ = nullptr;
};

}  // namespace kelvo
