// The Densed encoder for one large entry on several threads of work, with
// the same PackedBlocks as the one-thread encoder, byte for byte.
//
// How: the match model a block is parsed with rests only on the previous
// block's bytes and on which of that block's positions its parse put into a
// chain (the slide drops everything older). A worker can therefore rebuild
// the model of block j from block j-1 alone, on a guess of that set (every
// position, but where a parse of the block's end and of its long runs
// leaves some out), and code block j while block j-1 is still being coded. Once
// block j-1 is coded from its true model, its true set is known: the guess
// is checked against it, and a block coded on a wrong guess is coded again
// from the true set. Blocks are written in order through the streams, with
// the calls and progress the one-thread encoder makes.
//
// A worker codes a run of up to four blocks one after the other, carrying
// its model from each to the next as the one-thread loop does; only the
// first block of a run is coded on a rebuilt model. A block is checked
// whatever its model: the set its model rests on against the true set of
// the block before.
//
// Use (one entry at a time, from one thread):
//   DensedParallelEncoder encoder(workers);
//   read the entry's first block into encoder.BlockHalf(), as for
//   DensedEncoder, then
//   encoder.Encode(streams, runner, size, firstBlockLength, check, isText, packed);
// The encoder makes no thread of its own: it hands its runs to the runner
// and waits on them; the caller's thread cuts the blocks, checks them,
// codes again a block whose model was wrong (everything after it waits for
// that) and writes them, so every stream routine is called on it. The
// runner should have `workers` threads free for the encoder's tasks, and
// its tasks must be able to run while the caller's thread waits for them.
// With one worker, or an entry of one block, it is exactly
// DensedEncoder::Encode.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "densed/densed.h"

namespace kelvo {

// Runs pieces of the encoder's work on the caller's threads.
class DensedTaskRunner {
 public:
  virtual ~DensedTaskRunner() = default;
  // Runs task exactly once, on any thread, at once or later (it may even
  // run it before returning). The encoder never hands over more tasks at
  // once than it has workers, and waits for all of them before it returns:
  // a task must not wait for the thread that called Encode, so a pool whose
  // own threads call Encode needs threads to spare for the tasks, or they
  // may all end up waiting.
  virtual void Run(std::function<void()> task) = 0;
};

// What one Encode did with its guesses, for tests and measurement.
struct ParallelEncodeStats {
  uint32_t blocks = 0;        // blocks written
  uint32_t guessesRight = 0;  // blocks coded on a rebuilt model that was the true one
  uint32_t guessesWrong = 0;  // blocks coded on a rebuilt model that was not: coded again
  uint32_t carried = 0;       // blocks coded on the model the block before left on the
                              // same worker, where that model was the true one
  uint32_t recoded = 0;       // blocks coded again from the true model (the wrong
                              // guesses, and carried models that were not the true one)
  bool plainPath = false;     // the one-thread encoder coded the entry
};

class DensedParallelEncoder {
 public:
  // workers: how many blocks may be coded at the same time (at least 1).
  // Each worker holds a match model, code tables and a WorkBuffer (and one
  // more such set codes blocks again), and the window of blocks read ahead
  // holds about eight blocks per worker: the memory is fixed per worker,
  // whatever the size of the entry (about 2 MiB a worker, below 4 MiB).
  // maker, when given, makes the workers' states and the window with a
  // task a worker on it, side by side (the memory is zero-filled: about
  // 5 ms for 13 workers on one thread), and the constructor waits for
  // them; it must have threads free as Encode's runner must.
  explicit DensedParallelEncoder(unsigned workers, DensedTaskRunner* maker = nullptr);
  ~DensedParallelEncoder();
  DensedParallelEncoder(const DensedParallelEncoder&) = delete;
  DensedParallelEncoder& operator=(const DensedParallelEncoder&) = delete;

  unsigned Workers() const { return workers_; }
  // Bytes the encoder holds, all of it allocated when it is made (the
  // one-thread encoder inside when it is first asked for).
  size_t MemoryBytes() const;
  // The one-thread encoder inside, made when first asked for: its buffers
  // are the ones the caller works with between entries (and its block half
  // takes the first block).
  DensedEncoder& Plain();
  uint8_t* WorkBuffer() { return Plain().WorkBuffer(); }
  uint8_t* BlockHalf() { return Plain().BlockHalf(); }

  // As DensedEncoder::Encode, the work spread over the runner. The source
  // is read ahead of the code written, by a bounded window of blocks;
  // among themselves the reads, and among themselves the writes and the
  // progress calls, come in the one-thread encoder's order with its
  // arguments. A stream failure stops everything at once (no stream routine
  // is called after it; blocks read ahead are not written) and gives
  // StreamFailed; a source that ends early gives SourceEnded after the
  // blocks before its end are written. stats, when given, receives what the
  // guesses did. lent, when given, is the one-thread encoder used instead of
  // the one inside (the first block read into its block half), so that a
  // caller with an encoder of its own needs no second one.
  CodecResult Encode(DensedStreams& streams, DensedTaskRunner& runner, uint32_t size,
                     uint16_t firstBlockLength, uint16_t& check, bool fileIsText,
                     uint32_t& packedSize, ParallelEncodeStats* stats = nullptr,
                     DensedEncoder* lent = nullptr);

  struct Worker;
  struct Coder;
  struct Slot;

 private:
  // Puts into the worker the model block index is coded with: the fresh
  // one for the first block, else the one rebuilt from the block before on
  // its true set (exact) or on a guess.
  void StartModel(const Coder& worker, uint32_t index, bool exact);
  // Codes block index on the worker's model.
  void CodeBlock(const Coder& worker, uint32_t index);
  // Codes count blocks from first on a worker, through the runner.
  void Dispatch(DensedTaskRunner& runner, uint32_t first, uint32_t count);
  Slot& SlotOf(uint32_t index) { return *slots_[index % slots_.size()]; }

  unsigned workers_;
  std::unique_ptr<DensedEncoder> plain_;
  std::vector<std::unique_ptr<Worker>> workerStates_;
  // The WorkBuffer blocks are coded again in, on the caller's thread, with
  // the one-thread encoder's model and tables.
  std::unique_ptr<CodecBuffer> recoderWork_;
  std::vector<std::unique_ptr<Slot>> slots_;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Worker*> idle_;  // guarded by mutex_
  unsigned inFlight_ = 0;      // guarded by mutex_
  uint64_t finished_ = 0;      // tasks finished; guarded by mutex_
};

}  // namespace kelvo
