// The Densed decoder for one large entry on several threads of work, with
// exactly the one-thread decoder's results.
//
// How: every PackedBlock starts with its length word, so the caller's
// thread can read the blocks one after the other (the reads ungarble in
// order) without decoding them. Workers read each block's header into
// their own code tables, decode its symbols into tokens (literals, and
// matches as length and distance), which needs no history, and restore the
// bytes that rest on the block alone. The matches that rest on the history
// (and those copying their bytes) are replayed block after block, each
// block once the one before it is final, by whichever task finds the next
// block ready (or by the caller's thread, when it waits for that block).
// The caller's thread sums and writes the blocks so restored, with the
// one-thread decoder's progress calls and results, and leaves the
// one-thread decoder's WorkBuffer.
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
  uint64_t replayed = 0;   // of them, bytes of matches resting on the history, which
                           // were copied in block order
  uint32_t restoredHere = 0;  // blocks the caller's thread restored, waiting for them
  bool plainPath = false;  // the one-thread decoder decoded the entry
};

class DensedParallelDecoder {
 public:
  // Blocks read ahead per worker, whose tokens wait to be restored.
  static constexpr unsigned BlocksPerWorker = 4;

  // workers: how many blocks may be decoded at the same time (at least 1).
  // Each worker holds code tables; the window of blocks read ahead holds
  // BlocksPerWorker blocks per worker, each with its code, tokens and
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
  // none is left; then the worker is idle again. Restoring the next block
  // in order, when it is decoded and nobody restores it, comes first.
  void Serve(Worker& worker);
  // Whether the next block to restore is decoded and nobody restores it;
  // under mutex_.
  bool ChainFree();
  // Restores the blocks in order from restoreNext_ on, up to block last,
  // for as long as the next one is decoded; under mutex_, which it leaves
  // held.
  void RunChain(std::unique_lock<std::mutex>& lock, uint32_t last);
  // Restores block index (an entry without text blocks) in its slot, with
  // the block before it as its history.
  void RestoreInChain(uint32_t index);
  // Waits until no task of this decoder runs, with no block left to take.
  void StopWorkers();
  // An idle worker, now counted as running, or null; under mutex_.
  Worker* TakeIdle();
  Slot& SlotOf(uint32_t index) { return *slots_[index % slots_.size()]; }

  unsigned workers_;
  DensedDecoder plain_;
  std::vector<std::unique_ptr<Worker>> workerStates_;
  std::vector<std::unique_ptr<Slot>> slots_;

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

  // An entry without text blocks is restored by a chain: one task at a time
  // restores the blocks in order, each once the one before it is final, in
  // the block's own slot, with the block before copied in front as its
  // history. Whichever comes last, the block's tokens or its predecessor's
  // bytes, its task restores it, so that no task ever waits for another.
  bool chained_ = false;        // this entry is restored by the chain
  const uint8_t* firstTail_ = nullptr;  // past a short first block: the block half's bytes
  bool chainHeld_ = false;      // a thread is restoring; guarded by mutex_
  bool chainOnWorker_ = false;  // a task is restoring; guarded by mutex_
  // The caller's thread, waiting for a block to be restored, restores it
  // itself once its turn comes: a worker leaves the chain to it and decodes
  // on. Guarded by mutex_.
  bool callerWantsChain_ = false;
  bool chainStopped_ = false;   // a damaged block ended it, or Decode; guarded by mutex_
  uint32_t restoreNext_ = 0;    // the next block to restore; guarded by mutex_
  // While the caller's thread waits for a block to be restored: that block
  // (the chain wakes it only once it is). Guarded by mutex_.
  uint32_t callerWaitsFor_ = 0;
};

}  // namespace kelvo
