// The reading ahead: the headers read ahead on the program's thread, the
// workers' jobs, and each entry taken in its turn.
#include "lib/read_ahead.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <new>

#include "archive/check.h"
#include "archive/file_streams.h"
#include "densed/block_check.h"
#include "densed/parallel_decoder.h"
#include "densed/text_reduction.h"
#include "lib/ahead_decoding.h"
#include "lib/block_runner.h"
#include "lib/entries.h"
#include "lib/results.h"
#include "lib/streams.h"
#include "lib/work_pool.h"
#include "platform/run_error.h"
#include "platform/stream_file.h"
#include "select/elapsed.h"

namespace kelvo::api::impl {

class ReadAheadEngine::Work {
 public:
  Work(const ReadAhead& options, dos::Handle archive, int volume, uint16_t key);
  ~Work();

  Status Next(EntryHeader& header, int64_t& headerOffset, int64_t& dataOffset);
  bool Exhausted() const { return current_ && current_->skipFailed; }
  std::optional<DoneAhead> Take(bool testing);
  const BlockDecoding* BlocksFor();
  void DirectoriesMade();
  bool LookedAhead();

 private:
  // An entry read ahead, and what its worker made of it.
  struct Ahead {
    EntryHeader header;
    int64_t headerPos = 0;
    int64_t dataPos = 0;
    // What the prospect said of it, on its worker (under the lock).
    Prospect prospect = Prospect::InItsTurn;
    bool submitted = false;
    // Set by the worker, under the lock: its job has begun (one withdrawn
    // before then makes nothing), and the prospect did not say Now
    // (nothing was made: the entry is done in its turn, or again once
    // directories are made).
    bool started = false;
    bool declined = false;
    // Set by the worker: the prospect said Now and the file was made
    // (LookedAhead).
    bool looked = false;
    // The reading ahead could not get past its data: it is the last entry
    // read ahead, and the reader goes on alone after it.
    bool skipFailed = false;
    // Decoded block by block on several threads in its turn.
    bool blockByBlock = false;
    // Set by the worker, under the lock.
    bool ended = false;
    // Set by the program's thread, under the lock: the entry is not wanted
    // after all. The worker looks at it at every step, without the lock.
    std::atomic<bool> unwanted{false};
    // What the worker made (read by the program's thread once ended).
    DoneAhead done;
    ArchiveResult failure = ArchiveResult::Ok;
    bool stopped = false;  // it stopped before it was done: do it in its turn
    bool thrown = false;
    RunErrorSignal signal{0};
    bool outOfMemory = false;
    // Its bytes may depend on the decoder's buffers as the entries before
    // it left them, or its data is damaged: it is restored again in its
    // turn.
    bool again = false;
  };

  void Fill();
  void Submit(const std::shared_ptr<Ahead>& a);
  void Restore(const std::shared_ptr<Ahead>& a, int worker);
  void RestoreEntry(Ahead& a, int worker);
  DensedDecoder& DecoderOf(int worker);
  // Program's thread: waits until the worker is done with a.
  void WaitEnded(const Ahead& a);
  // The worker's file of a goes (it is not to be used).
  void Drop(Ahead& a);
  // a is not wanted: a job that has not begun makes nothing (and is not
  // waited for); one that has is waited for, and what it made goes.
  void Withdraw(Ahead& a);
  // The entry before was not taken: it goes.
  void Skip();
  // From now on every entry is taken in its turn: what the workers did
  // ahead goes.
  void GoOnAlone();

  // The workers that take entries ahead, and the threads the program gave
  // (the block decoding of a large entry uses those).
  const int threads_;
  const int runThreads_;
  const dos::Handle archive_;
  const int volume_;
  const bool testing_;
  const uint16_t key_;
  const ReadAhead options_;
  // Each worker's view of the archive and its decoder.
  std::vector<dos::Handle> views_;
  std::vector<std::unique_ptr<DensedDecoder>> decoders_;

  std::deque<std::shared_ptr<Ahead>> ahead_;
  std::shared_ptr<Ahead> current_;  // the entry Next gave
  int64_t scanPos_ = 0;             // where the reading ahead goes on
  int64_t archiveSize_ = 0;
  bool scanEnded_ = false;
  ArchiveResult scanFailure_ = ArchiveResult::Ok;
  bool alone_ = false;

  std::mutex lock_;
  std::condition_variable ended_;
  // Set under lock_ (for the waits on it), read by workers anywhere.
  std::atomic<bool> stopping_{false};
  // How many times directories were made (DirectoriesMade).
  std::atomic<uint64_t> directoriesMade_{0};
  std::unique_ptr<WorkPool> pool_;
  // The block by block decoding of the large entries, made for the first
  // one; used only by the program's thread, one entry at a time.
  std::unique_ptr<WorkPool> blockPool_;
  std::unique_ptr<DensedParallelDecoder> blocks_;
  std::unique_ptr<BlockRunner> blockRunner_;
  std::unique_ptr<LentBlockDecoder> lent_;
};

ReadAheadEngine::Work::Work(const ReadAhead& options, dos::Handle archive, int volume,
                            uint16_t key)
    : threads_(std::max(1, options.mode == ReadAhead::Mode::Test
                               ? options.workers
                               : std::min(options.workers, MaxExtractWorkers))),
      runThreads_(options.workers < 1 ? 1 : options.workers),
      archive_(archive),
      volume_(volume),
      testing_(options.mode == ReadAhead::Mode::Test),
      key_(key),
      options_(options),
      decoders_(size_t(threads_)) {
  scanPos_ = dos::Position(archive_);
  archiveSize_ = dos::Size(archive_);
  // The views are made here, on the program's thread, which owns the
  // archive's handle; each worker then moves only its own.
  for (int i = 0; i < threads_; ++i) views_.push_back(dos::OpenView(archive_));
  // A restoring never waits for anything but the CPU and the disk.
  pool_ = std::make_unique<WorkPool>(threads_, WorkPool::Waking::Backlog);
}

ReadAheadEngine::Work::~Work() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    stopping_ = true;
  }
  pool_.reset();  // waits for the workers
  blockPool_.reset();
  if (current_) Drop(*current_);
  for (const std::shared_ptr<Ahead>& a : ahead_) Drop(*a);
  for (dos::Handle view : views_) {
    if (view != dos::NoHandle) dos::Close(view);
  }
}

DensedDecoder& ReadAheadEngine::Work::DecoderOf(int worker) {
  std::unique_ptr<DensedDecoder>& d = decoders_[size_t(worker)];
  if (!d) d = std::make_unique<DensedDecoder>();
  return *d;
}

void ReadAheadEngine::Work::Fill() {
  const size_t window = EntriesAheadPerWorker * size_t(threads_);
  if (scanEnded_ || ahead_.size() >= window) return;
  if (!dos::Seek(archive_, scanPos_)) {
    scanEnded_ = true;
    scanFailure_ = ArchiveResult::ReadFailed;
    return;
  }
  while (!scanEnded_ && ahead_.size() < window) {
    auto a = std::make_shared<Ahead>();
    a->headerPos = dos::Position(archive_);
    ArchiveResult r = ReadEntryHeader(archive_, a->header);
    if (r != ArchiveResult::Ok) {
      // The end of the archive, or a failure that ends the walk once the
      // entries before it have had their turn.
      scanEnded_ = true;
      if (r != ArchiveResult::End) scanFailure_ = r;
      break;
    }
    a->dataPos = dos::Position(archive_);
    if (SkipEntryData(archive_, a->header) != ArchiveResult::Ok) {
      // The entry's own turn reads it as the reader alone would; nothing
      // after it is read ahead.
      scanEnded_ = true;
      a->skipFailed = true;
      ahead_.push_back(std::move(a));
      break;
    }
    // An entry that holds most of what is left of the archive is decoded
    // block by block in its turn, with the reader's decoder's buffers.
    a->blockByBlock = a->header.method == Densed && a->header.packedSize >= LargeEntry &&
                      archiveSize_ - a->dataPos <= 2 * int64_t(a->header.packedSize);
    // Every other entry a worker can restore goes to one, which asks the
    // prospect (the program's disk lookups are then off its thread).
    if (Restorable(a->header, key_) && !a->blockByBlock && !alone_) Submit(a);
    ahead_.push_back(std::move(a));
  }
  scanPos_ = dos::Position(archive_);
}

void ReadAheadEngine::Work::Submit(const std::shared_ptr<Ahead>& a) {
  a->submitted = true;
  pool_->Submit([this, a](int worker) { Restore(a, worker); });
}

void ReadAheadEngine::Work::Restore(const std::shared_ptr<Ahead>& a, int worker) {
  bool wanted;
  {
    std::lock_guard<std::mutex> hold(lock_);
    wanted = !a->unwanted && !stopping_;
    a->started = true;
    if (!wanted) a->stopped = true;
  }
  const Entry entry = EntryOf(a->header, volume_, a->headerPos);
  while (true) {
    // What the prospect says (on this worker, off the program's thread),
    // and how many times directories had been made before it was asked.
    Prospect prospect = Prospect::Now;
    uint64_t made = 0;
    std::unique_ptr<FileSink> sink;
    try {
      if (wanted) {
        made = directoriesMade_.load();
        if (options_.prospect) prospect = options_.prospect(entry);
        if (prospect == Prospect::Now && !testing_) {
          sink = options_.scratch != nullptr ? options_.scratch->Make(entry) : nullptr;
          if (!sink) prospect = Prospect::InItsTurn;
        }
        if (prospect == Prospect::Now) {
          {
            std::lock_guard<std::mutex> hold(lock_);
            a->done.sink = std::move(sink);
          }
          RestoreEntry(*a, worker);
        }
      }
    } catch (const RunErrorSignal& signal) {
      std::lock_guard<std::mutex> hold(lock_);
      a->thrown = true;
      a->signal = signal;
    } catch (const std::bad_alloc&) {
      std::lock_guard<std::mutex> hold(lock_);
      a->outOfMemory = true;
    } catch (...) {
      // The program's prospect or file threw: the entry is left to its
      // turn.
      std::lock_guard<std::mutex> hold(lock_);
      a->stopped = true;
    }
    std::lock_guard<std::mutex> hold(lock_);
    // Directories made while the prospect was asked may be the one it waits
    // for: it is asked again (DirectoriesMade, which counts under this
    // lock, has passed over it, as it had not ended).
    if (wanted && prospect == Prospect::AfterDirectories && !a->thrown && !a->outOfMemory &&
        !a->unwanted && !stopping_ && directoriesMade_.load() != made)
      continue;
    if (wanted && prospect != Prospect::Now) {
      a->prospect = prospect;
      a->declined = true;
    }
    a->ended = true;
    break;
  }
  ended_.notify_all();
}

// The decoding of an entry into the file made for it, with what it shows
// kept.
void ReadAheadEngine::Work::RestoreEntry(Ahead& a, int worker) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    a.done.startedMs = ClockMs();
    if (a.unwanted || stopping_) {
      a.stopped = true;
      return;
    }
  }
  const dos::Handle view = views_[size_t(worker)];
  const EntryHeader& entry = a.header;
  if (view == dos::NoHandle || !dos::Seek(view, a.dataPos)) {
    a.stopped = true;
    return;
  }
  std::unique_ptr<SinkOutput> stream;
  dos::Handle output = dos::NoHandle;
  if (a.done.sink) {
    stream = std::make_unique<SinkOutput>(*a.done.sink);
    output = dos::OpenStream(*stream);
    if (output == dos::NoHandle) {
      a.stopped = true;
      return;
    }
  }
  struct Closed {
    dos::Handle handle;
    ~Closed() {
      if (handle != dos::NoHandle) dos::Close(handle);
    }
  } closed{output};
  const uint16_t key = (entry.flags & FlagGarbled) != 0 ? key_ : 0;
  const bool isText = (entry.flags & FlagText) != 0;
  DensedDecoder& decoder = DecoderOf(worker);
  const std::function<bool()> stop = [this, &a] {
    return stopping_ || a.unwanted || dos::BreakPending();
  };
  uint16_t computed = CheckStart;
  bool damaged = false;
  bool again = false;
  bool stopped = false;
  std::vector<uint8_t> half;
  std::vector<ProgressStep> shown;
  ArchiveResult failure = ArchiveResult::Ok;
  if (entry.method == Stored) {
    Recorder recorder(&stop);
    try {
      failure = StoredDecode(decoder, recorder, output, view, entry.packedSize, key, computed,
                             isText, damaged);
    } catch (const StoppedEarly&) {
      stopped = true;
    }
    shown = std::move(recorder.shown);
  } else {
    Recorder recorder;
    FileStreams streams = FileStreams::ForDecode(view, output, key, recorder);
    const std::function<bool()> stopOrFull = [&stop, &recorder] {
      return recorder.full() || stop();
    };
    WatchedStreams watched(streams, isText, stopOrFull);
    CodecResult result = decoder.Decode(watched, uint32_t(entry.packedSize), computed, isText);
    shown = std::move(recorder.shown);
    if (watched.stopped()) {
      stopped = true;
    } else {
      failure = FailureOf(result, streams);
      damaged = result == CodecResult::Damaged;
      again = damaged || watched.readBefore() || failure == ArchiveResult::BadCodeLengthCode;
      if (failure == ArchiveResult::BadCodeLengthCode) failure = ArchiveResult::Ok;
      if (failure == ArchiveResult::Ok && !again) {
        const uint8_t* blockHalf = decoder.WorkBuffer() + BlockSize;
        half.assign(blockHalf, blockHalf + watched.reach());
      }
    }
  }
  // An entry restored whole gets its date/time and attributes here, off
  // the program's thread.
  if (a.done.sink && failure == ArchiveResult::Ok && !stopped && !again && !damaged &&
      computed == entry.checkValue)
    a.done.sink->Stamp(entry.fileTime, uint8_t(entry.attributes));
  std::lock_guard<std::mutex> hold(lock_);
  a.prospect = Prospect::Now;
  a.looked = a.done.sink != nullptr;
  a.done.shown = std::move(shown);
  a.failure = failure;
  a.stopped = stopped;
  a.done.computed = computed;
  a.done.damaged = damaged;
  a.again = again;
  a.done.half = std::move(half);
}

void ReadAheadEngine::Work::WaitEnded(const Ahead& a) {
  std::unique_lock<std::mutex> hold(lock_);
  if (!a.ended) {
    // It may still be waiting for a thread.
    hold.unlock();
    pool_->Hurry();
    hold.lock();
  }
  while (!a.ended) {
    if (ended_.wait_for(hold, BreakLook) == std::cv_status::timeout) {
      hold.unlock();
      dos::CheckBreak();
      hold.lock();
    }
  }
}

void ReadAheadEngine::Work::Drop(Ahead& a) {
  if (a.done.sink) a.done.sink->Discard();
  a.done.sink.reset();
}

void ReadAheadEngine::Work::Withdraw(Ahead& a) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    a.unwanted = true;
    if (!a.started) return;
  }
  WaitEnded(a);
  Drop(a);
}

void ReadAheadEngine::Work::Skip() {
  std::shared_ptr<Ahead> a = std::move(current_);
  if (a && a->submitted) Withdraw(*a);
}

Status ReadAheadEngine::Work::Next(EntryHeader& header, int64_t& headerOffset,
                                   int64_t& dataOffset) {
  // The reads of an entry taken in its turn would look for a break; one
  // taken ahead makes none, so each turn looks for one itself.
  dos::CheckBreak();
  Skip();
  Fill();
  if (ahead_.empty()) {
    if (scanFailure_ != ArchiveResult::Ok) {
      ArchiveResult failure = scanFailure_;
      scanFailure_ = ArchiveResult::Ok;
      return StatusOf(failure);
    }
    return Status::End;
  }
  current_ = std::move(ahead_.front());
  ahead_.pop_front();
  header = current_->header;
  headerOffset = current_->headerPos;
  dataOffset = current_->dataPos;
  Fill();
  return Status::Ok;
}

std::optional<DoneAhead> ReadAheadEngine::Work::Take(bool testing) {
  std::shared_ptr<Ahead> a = std::move(current_);
  if (!a || !a->submitted) return std::nullopt;
  if (testing != testing_) {
    Withdraw(*a);
    return std::nullopt;
  }
  WaitEnded(*a);
  // Not taken ahead (the prospect said so): nothing was made.
  if (a->declined) return std::nullopt;
  if (a->thrown || a->outOfMemory) Drop(*a);
  if (a->thrown) throw a->signal;
  if (a->outOfMemory) throw std::bad_alloc();
  // A failure (a full disk, say) may have come from the files restored
  // ahead: they go, and the rest is taken in turn, this entry first, so
  // that it fails, or not, as without workers.
  if (a->failure != ArchiveResult::Ok) {
    Drop(*a);
    GoOnAlone();
    return std::nullopt;
  }
  // Work stopped short, or bytes that may need what the entries before
  // left: it is done again in its turn.
  if (a->stopped || a->again) {
    Drop(*a);
    return std::nullopt;
  }
  return std::move(a->done);
}

const BlockDecoding* ReadAheadEngine::Work::BlocksFor() {
  if (!current_ || !current_->blockByBlock) return nullptr;
  if (!blocks_) {
    // Two workers fewer than the program's threads, as for the coding of a
    // large file, and no more than the decoder gains from.
    const int workers =
        std::min(runThreads_ > 3 ? runThreads_ - 2 : runThreads_, MaxBlockWorkers);
    blockPool_ = std::make_unique<WorkPool>(workers);
    blocks_ = std::make_unique<DensedParallelDecoder>(unsigned(workers));
    blockRunner_ = std::make_unique<BlockRunner>(*blockPool_);
    lent_ = std::make_unique<LentBlockDecoder>(*blocks_, *blockRunner_);
  }
  return lent_.get();
}

void ReadAheadEngine::Work::GoOnAlone() {
  alone_ = true;
  {
    std::lock_guard<std::mutex> hold(lock_);
    for (const std::shared_ptr<Ahead>& a : ahead_) a->unwanted = true;
  }
  for (const std::shared_ptr<Ahead>& a : ahead_) {
    if (!a->submitted) continue;
    Withdraw(*a);
    a->submitted = false;
  }
}

void ReadAheadEngine::Work::DirectoriesMade() {
  if (alone_) return;
  {
    std::lock_guard<std::mutex> hold(lock_);
    ++directoriesMade_;
  }
  // The entries whose prospect said AfterDirectories are asked again, on a
  // worker.
  for (const std::shared_ptr<Ahead>& a : ahead_) {
    {
      std::lock_guard<std::mutex> hold(lock_);
      if (!a->submitted || !a->ended || !a->declined ||
          a->prospect != Prospect::AfterDirectories || a->unwanted)
        continue;
      a->started = a->ended = a->declined = false;
    }
    Submit(a);
  }
}

bool ReadAheadEngine::Work::LookedAhead() {
  if (!current_ || !current_->submitted) return false;
  std::lock_guard<std::mutex> hold(lock_);
  return current_->ended && current_->looked;
}

ReadAheadEngine::ReadAheadEngine(const ReadAhead& options, dos::Handle archive, int volume,
                                 uint16_t key)
    : work_(std::make_unique<Work>(options, archive, volume, key)) {}

ReadAheadEngine::~ReadAheadEngine() = default;

Status ReadAheadEngine::Next(EntryHeader& header, int64_t& headerOffset, int64_t& dataOffset) {
  return work_->Next(header, headerOffset, dataOffset);
}

bool ReadAheadEngine::Exhausted() const { return work_->Exhausted(); }

std::optional<DoneAhead> ReadAheadEngine::Take(bool testing) { return work_->Take(testing); }

const BlockDecoding* ReadAheadEngine::BlocksFor() { return work_->BlocksFor(); }

void ReadAheadEngine::DirectoriesMade() { work_->DirectoriesMade(); }

bool ReadAheadEngine::LookedAhead() { return work_->LookedAhead(); }

}  // namespace kelvo::api::impl
