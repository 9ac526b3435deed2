// The block-parallel encoder: the caller's thread cuts the source into
// blocks as the one-thread loop does (text test, the CR moved to the next
// block, the reduction) and keeps a window of them; workers code runs of
// blocks, the first of each on a model rebuilt from the block before it;
// the caller's thread checks each block's model once the block before is
// coded for certain, codes a block again where its model was wrong, and
// writes the blocks in order.
#include "densed/parallel_encoder.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "densed/block_encoder.h"
#include "densed/code_table.h"
#include "densed/match_finder.h"
#include "densed/text_reduction.h"

namespace kelvo {

// What a worker codes a block with: the WorkBuffer (history half, block
// half, and the room past them), the model and the code tables.
struct DensedParallelEncoder::Worker {
  CodecBuffer work{DensedEncoder::WorkBufferRoom};
  MatchModel model;
  BlockTables tables;
};

// What a block is coded with: a worker's, or the recoder's (its own
// WorkBuffer, and the model and tables of the one-thread encoder, which sit
// unused while the blocks are coded on the workers).
struct DensedParallelEncoder::Coder {
  uint8_t* work;
  MatchModel& model;
  BlockTables& tables;
};

namespace {

DensedParallelEncoder::Coder CoderOf(DensedParallelEncoder::Worker& worker) {
  return {worker.work.data(), worker.model, worker.tables};
}

}  // namespace

// One block of the window: its block half as the parse sees it, its code,
// and the sets of positions the coding rested on and left.
struct DensedParallelEncoder::Slot {
  CodecBuffer image{BlockSize};
  CodecBuffer code{CodeBufferRoom};
  // The set of the previous block's positions the model rests on (rebuilt
  // with, or left by the worker's coding of the block before).
  uint64_t rebuiltWith[PositionSetWords];
  // The positions this block's parse put into a chain.
  uint64_t inserted[PositionSetWords];
  uint32_t done = 0;    // bytes of the source up to the end of this block
  uint16_t taken = 0;   // bytes of the source the block holds
  uint16_t length = 0;  // the parsed length: taken, less the CRs of a text block
  uint16_t codeLength = 0;
  bool text = false;
  // Guarded by the encoder's mutex: the coding has finished; whether it
  // rested on the true model; whether on a rebuilt one.
  bool coded = false;
  bool exact = false;
  bool rebuilt = false;
};

// Blocks a worker codes one after the other, carrying its model from one to
// the next as the one-thread loop does: only the first is coded on a
// rebuilt model.
constexpr uint32_t MaxRun = 4;

// Runs of blocks the window holds.
constexpr uint32_t WindowRuns(uint32_t workers) { return 2 * (workers + 1); }

// A worker's memory, with its share of the window and of the recoder,
// stays below 4 MiB (the share is largest with two workers).
static_assert((3 * (sizeof(DensedParallelEncoder::Worker) + DensedEncoder::WorkBufferRoom) +
               (WindowRuns(2) * MaxRun + 3) *
                   (sizeof(DensedParallelEncoder::Slot) + BlockSize + CodeBufferRoom)) /
                      2 <
                  (size_t(4) << 20),
              "a worker's model, tables, buffers and blocks must stay below 4 MiB");

namespace {

// The guess at the set of the previous block's positions its parse put
// into a chain: what a parse of its last stretch and of its long runs
// inserts, and every other position. What a parse leaves out is the end of
// a match in a binary block that leaves 4096 positions or more, and the
// last two positions unless a match covers them; the last stretch is long
// enough for a parse started in it to fall in step with the true one
// before the end.
constexpr uint16_t TailGuessLength = 256;

}  // namespace

DensedParallelEncoder::DensedParallelEncoder(unsigned workers, DensedTaskRunner* maker)
    : workers_(workers == 0 ? 1 : workers) {
  if (workers_ == 1) return;
  workerStates_.resize(workers_);
  // Two runs for every worker and two more (a worker that finishes finds
  // its next run read while the blocks before wait to be written), and the
  // two blocks before the oldest unwritten one (coding it again needs them).
  slots_.resize(WindowRuns(workers_) * MaxRun + 3);
  // Part k: worker k's state and every workers_-th slot from k.
  auto makePart = [this](unsigned k) {
    workerStates_[k] = std::make_unique<Worker>();
    for (size_t i = k; i < slots_.size(); i += workers_) slots_[i] = std::make_unique<Slot>();
  };
  if (maker) {
    std::mutex made;
    std::condition_variable allMade;
    unsigned left = workers_;
#if defined(__cpp_exceptions)
    // What a part's making raised (running out of memory) is raised here,
    // once every part is done with.
    std::exception_ptr failure;
#endif
    for (unsigned k = 0; k < workers_; ++k) {
      maker->Run([&, k] {
#if defined(__cpp_exceptions)
        std::exception_ptr raised;
        try {
          makePart(k);
        } catch (...) {
          raised = std::current_exception();
        }
#else
        makePart(k);
#endif
        std::lock_guard<std::mutex> lock(made);
#if defined(__cpp_exceptions)
        if (raised && !failure) failure = raised;
#endif
        if (--left == 0) allMade.notify_all();
      });
    }
    std::unique_lock<std::mutex> lock(made);
    allMade.wait(lock, [&] { return left == 0; });
#if defined(__cpp_exceptions)
    if (failure) std::rethrow_exception(failure);
#endif
  } else {
    for (unsigned k = 0; k < workers_; ++k) makePart(k);
  }
  for (const auto& worker : workerStates_) idle_.push_back(worker.get());
  recoderWork_ = std::make_unique<CodecBuffer>(DensedEncoder::WorkBufferRoom);
}

DensedParallelEncoder::~DensedParallelEncoder() = default;

DensedEncoder& DensedParallelEncoder::Plain() {
  if (!plain_) plain_ = std::make_unique<DensedEncoder>();
  return *plain_;
}

size_t DensedParallelEncoder::MemoryBytes() const {
  const size_t encoder =
      plain_ ? sizeof(MatchModel) + sizeof(BlockTables) + DensedEncoder::WorkBufferRoom +
                   CodeBufferRoom
             : 0;
  const size_t worker = sizeof(Worker) + DensedEncoder::WorkBufferRoom;
  const size_t slot = sizeof(Slot) + BlockSize + CodeBufferRoom;
  return sizeof *this + encoder + workerStates_.size() * worker +
         (recoderWork_ ? DensedEncoder::WorkBufferRoom : 0) + slots_.size() * slot;
}

void DensedParallelEncoder::StartModel(const Coder& worker, uint32_t index, bool exact) {
  uint8_t* work = worker.work;
  uint8_t* block = work + BlockSize;
  MatchModel& model = worker.model;
  Slot& slot = SlotOf(index);
  InitModel(model);
  if (index == 0) {
    std::memset(work, HistoryFill, BlockSize);
    return;
  }
  // The model the previous block left: its history, its bytes and the set
  // of its positions in the chains, then the slide. Inserted in order from
  // a fresh model, the set gives the true model's heads, links, chain steps
  // and hashes of every position the slide keeps, and the block's run ends
  // come from its bytes. Where the two models differ, nothing is read: the
  // links into the older history (0 after the slide either way) and the
  // chain steps after them, and the run counts of a stretch that reached
  // back past the block's start (a walk takes a stretch no further than the
  // window, which ends there after the slide).
  Slot& previous = SlotOf(index - 1);
  if (index == 1)
    std::memset(work, HistoryFill, BlockSize);
  else
    std::memcpy(work, SlotOf(index - 2).image.data(), BlockSize);
  std::memcpy(block, previous.image.data(), BlockSize);
  work[WorkBufferSize] = 0;
  work[WorkBufferSize + 1] = 0;
  if (exact) {
    std::memcpy(slot.rebuiltWith, previous.inserted, sizeof slot.rebuiltWith);
    InsertPositions(work, previous.length, slot.rebuiltWith, model);
  } else {
    GuessParse(work, previous.length, previous.text, TailGuessLength, model);
    InsertedPositions(model, previous.length, slot.rebuiltWith);
  }
  std::memcpy(work, block, BlockSize);
  SlideModel(model);
}

void DensedParallelEncoder::CodeBlock(const Coder& worker, uint32_t index) {
  uint8_t* work = worker.work;
  uint8_t* block = work + BlockSize;
  MatchModel& model = worker.model;
  Slot& slot = SlotOf(index);
  std::memcpy(block, slot.image.data(), BlockSize);
  work[WorkBufferSize] = 0;
  work[WorkBufferSize + 1] = 0;
  if (slot.text)
    FindMatchesText(work, slot.length, model);
  else
    FindMatchesBinary(work, slot.length, model);
  slot.codeLength = EncodeBlock(block, model.tokens, slot.length, slot.code.data(), worker.tables);
  InsertedPositions(model, slot.length, slot.inserted);
}

void DensedParallelEncoder::Dispatch(DensedTaskRunner& runner, uint32_t first, uint32_t count) {
  runner.Run([this, first, count] {
    Worker* worker;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      worker = idle_.back();
      idle_.pop_back();
    }
    // The first block's model is rebuilt; each later one is the model the
    // block before left, slid, as in the one-thread loop.
    const bool exact = first == 0;
    const Coder coder = CoderOf(*worker);
    StartModel(coder, first, exact);
    for (uint32_t index = first; index < first + count; ++index) {
      if (index != first) {
        std::memcpy(worker->work.data(), worker->work.data() + BlockSize, BlockSize);
        SlideModel(worker->model);
      }
      CodeBlock(coder, index);
      Slot& slot = SlotOf(index);
      // What the next block's model rests on, kept before the block is
      // handed over (coding it again would change its set).
      if (index + 1 < first + count)
        std::memcpy(SlotOf(index + 1).rebuiltWith, slot.inserted, sizeof slot.inserted);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        slot.coded = true;
        slot.exact = exact;
        slot.rebuilt = index == first;
        ++finished_;
      }
      changed_.notify_all();
    }
    // Told under the lock: once the caller sees no task in flight it may
    // return and the encoder go, so nothing of it is touched after this.
    std::lock_guard<std::mutex> lock(mutex_);
    idle_.push_back(worker);
    --inFlight_;
    ++finished_;
    changed_.notify_all();
  });
}

CodecResult DensedParallelEncoder::Encode(DensedStreams& streams, DensedTaskRunner& runner,
                                          uint32_t size, uint16_t firstBlockLength, uint16_t& check,
                                          bool fileIsText, uint32_t& packedSize,
                                          ParallelEncodeStats* stats, DensedEncoder* lent) {
  ParallelEncodeStats counts;
  DensedEncoder& plain = lent ? *lent : Plain();
  if (workers_ == 1 || size <= firstBlockLength) {
    counts.plainPath = true;
    CodecResult result =
        plain.Encode(streams, size, firstBlockLength, check, fileIsText, packedSize);
    if (stats) *stats = counts;
    return result;
  }

  // The block half the one-thread loop reads into: each block is read over
  // what the one before left there, and a block shorter than the half
  // leaves those bytes after it, as the history they become.
  uint8_t* half = plain.BlockHalf();
  // Made (if need be) before anything is shown or handed out, as the
  // one-thread path makes them.
  const Coder recoder{recoderWork_->data(), plain.Model(), plain.Tables()};
  streams.ProgressStart(int32_t(size));
  packedSize = 0;
  uint32_t packed = 0;
  uint32_t done = 0;        // source bytes cut into blocks so far
  uint32_t read = 0;        // blocks cut
  uint32_t written = 0;     // blocks written
  uint32_t dispatched = 0;  // blocks handed to a worker for the first time
  bool sourceDone = false;  // no block left to cut
  CodecResult result = CodecResult::Done;
  bool failed = false;
  const uint32_t window = uint32_t(slots_.size());
  // Blocks per run: up to MaxRun, fewer when the entry is too short to
  // give every worker two runs.
  const uint32_t blocks = uint32_t((uint64_t(size) + BlockSize - 1) / BlockSize);
  const uint32_t run = std::clamp<uint32_t>(blocks / (2 * workers_), 1, MaxRun);
  uint64_t seen = 0;
  int64_t recodedLast = -2;  // the block the recoder coded last

  // Cuts the next block from the source into the window: as the
  // one-thread loop's steps before its parse.
  auto cutBlock = [&]() -> bool {
    size_t n = firstBlockLength;
    if (read != 0) {
      size_t want = std::min<size_t>(firstBlockLength, size - done);
      if (streams.ReadSource(half, want, n, check) != StreamStatus::Ok) {
        result = CodecResult::StreamFailed;
        failed = true;
        return false;
      }
    }
    if (n == 0 || n > BlockSize) {
      result = CodecResult::SourceEnded;
      sourceDone = true;
      return false;
    }
    bool text = fileIsText && IsTextBlock(half, n);
    if (text && done + n >= size) text = half[n - 1] != 13;
    if (text && n == BlockSize && half[n - 1] == 13) {
      check = uint16_t(check - streams.Check(half, n));
      if (streams.UnreadSourceByte() != StreamStatus::Ok) {
        result = CodecResult::StreamFailed;
        failed = true;
        return false;
      }
      --n;
      check = uint16_t(check + streams.Check(half, n));
      half[n] = ' ';
    }
    done += uint32_t(n);
    Slot& slot = SlotOf(read);
    slot.taken = uint16_t(n);
    slot.done = done;
    slot.text = text;
    slot.length = uint16_t(text ? n - CompactText(half, n) : n);
    std::memcpy(slot.image.data(), half, BlockSize);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      slot.coded = false;
      slot.exact = false;
      slot.rebuilt = false;
    }
    ++read;
    if (done >= size) sourceDone = true;
    return true;
  };

  // Writes the block as the one-thread loop does from its progress after
  // the cut on; false when a stream routine failed.
  auto writeBlock = [&](Slot& slot) -> bool {
    streams.ProgressShow((double(slot.done) - 2.0 * double(slot.taken) / 3.0) / double(size));
    streams.ProgressShow((double(slot.done) - double(slot.length) / 3.0) / double(size));
    uint16_t word = uint16_t(slot.codeLength | (slot.text ? TextBlockFlag : 0));
    uint8_t lengthWord[2] = {uint8_t(word), uint8_t(word >> 8)};
    if (streams.WriteLengthWord(lengthWord) != StreamStatus::Ok) return false;
    if (streams.WriteCode(slot.code.data(), slot.codeLength) != StreamStatus::Ok) return false;
    packed += uint32_t(slot.codeLength) + 2;
    packedSize = packed;
    streams.ProgressShow(double(slot.done) / double(size));
    return true;
  };

  // The first block is in the half already.
  cutBlock();
  while (!failed) {
    bool moved = false;
    {
      // What has finished up to here is looked at below; a task that
      // finishes later ends the wait at the bottom.
      std::lock_guard<std::mutex> lock(mutex_);
      seen = finished_;
    }
    // Read ahead while the window has room: a block's slot is free once it
    // and the two after it are written (coding either again needs it). A
    // run read whole is handed out before more is read while a worker is
    // free for it, so that the workers start while the window fills.
    while (!sourceDone && !failed && read + 3 <= written + window) {
      if (cutBlock()) moved = true;
      if (read >= dispatched + run) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (inFlight_ < workers_) break;
      }
    }
    if (failed) break;

    // Hand out runs of blocks in order, each once it is read whole.
    std::vector<std::pair<uint32_t, uint32_t>> runs;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      while (inFlight_ < workers_ &&
             (dispatched + run <= read || (sourceDone && dispatched < read))) {
        const uint32_t count = std::min(run, read - dispatched);
        runs.emplace_back(dispatched, count);
        dispatched += count;
        ++inFlight_;
      }
    }
    for (auto [first, count] : runs) Dispatch(runner, first, count);
    if (!runs.empty()) moved = true;

    // Check and write the blocks that are ready, in order.
    const uint32_t writtenBefore = written;
    while (written < read) {
      Slot& slot = SlotOf(written);
      bool exact, rebuilt;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!slot.coded) break;
        exact = slot.exact;
        rebuilt = slot.rebuilt;
      }
      if (!exact) {
        const Slot& previous = SlotOf(written - 1);
        if (std::memcmp(slot.rebuiltWith, previous.inserted, sizeof slot.rebuiltWith) == 0) {
          ++(rebuilt ? counts.guessesRight : counts.carried);
        } else if (written != writtenBefore) {
          // First read ahead and hand out what the blocks written so far
          // make room for, so the workers are busy meanwhile.
          break;
        } else {
          // Everything after this block waits for it: it is coded again
          // here, from the true model.
          ++counts.recoded;
          if (rebuilt) ++counts.guessesWrong;
          if (recodedLast + 1 == written) {
            // The block before was coded again here: its true model goes on.
            std::memcpy(recoder.work, recoder.work + BlockSize, BlockSize);
            SlideModel(recoder.model);
          } else {
            StartModel(recoder, written, true);
          }
          CodeBlock(recoder, written);
          recodedLast = written;
        }
      }
      if (!writeBlock(slot)) {
        result = CodecResult::StreamFailed;
        failed = true;
        break;
      }
      ++written;
      ++counts.blocks;
      moved = true;
    }
    if (failed) break;
    if (written == read && sourceDone) break;
    if (moved) continue;

    // Nothing to do until a worker finishes.
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return finished_ != seen; });
  }

  // No task may outlive the call: they work on this object's window.
  {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return inFlight_ == 0; });
  }
  if (stats) *stats = counts;
  return result;
}

}  // namespace kelvo
