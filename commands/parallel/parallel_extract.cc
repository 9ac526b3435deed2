// Extracting and testing with several threads at work through the archive
// layer: the reading ahead, the workers' jobs (their parts shared with the
// library's reader, lib/ahead_decoding.h) and the run's thread taking each
// entry in its turn.
#include "commands/parallel/parallel_extract.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <vector>

#include "archive/check.h"
#include "archive/entry_header.h"
#include "archive/file_streams.h"
#include "archive/safe_name.h"
#include "densed/block_check.h"
#include "densed/densed.h"
#include "densed/parallel_decoder.h"
#include "densed/text_reduction.h"
#include "lib/ahead_decoding.h"
#include "lib/block_runner.h"
#include "lib/work_pool.h"
#include "platform/run_error.h"
#include "select/elapsed.h"

namespace kelvo {

namespace {

using api::impl::BreakLook;
using api::impl::EntriesAheadPerWorker;
using api::impl::LargeEntry;
using api::impl::LentBlockDecoder;
using api::impl::MaxBlockWorkers;
using api::impl::MaxExtractWorkers;
using api::impl::Recorder;
using api::impl::Restorable;
using api::impl::StoppedEarly;
using api::impl::WatchedStreams;
using Shown = api::impl::ProgressStep;

}  // namespace

class ParallelExtract::Work {
 public:
  Work(int threads, dos::Handle archive, bool testing, uint16_t key, ScratchFiles& scratchFiles,
       Judge judge);
  ~Work();

  bool Next(EntryHeader& entry);
  ExtractResult Extract(EntryHeader& entry, const EntryReading& reading, bool safeTarget);
  void Skip();
  void DirectoriesMade();
  bool LookedAhead();

 private:
  // An entry read ahead, and what its worker made of it.
  struct Ahead {
    EntryHeader entry;
    int64_t dataPos = 0;
    // What the judge said of it, on its worker (under the lock).
    Prospect prospect = Prospect::InItsTurn;
    bool submitted = false;
    // Set by the worker, under the lock: its job has begun (one withdrawn
    // before then makes nothing), and the judge did not say Now (nothing
    // was made: the entry is done in its turn, or again once directories
    // are made).
    bool started = false;
    bool declined = false;
    // Set by the worker: the judge said Now and the scratch file was made
    // in the entry's directory (LookedAhead).
    bool looked = false;
    // The reading ahead could not get past its data: it is the last entry
    // read ahead, and its turn reads on from where it leaves the archive.
    bool skipFailed = false;
    // Decoded block by block on several threads in its turn.
    bool blockByBlock = false;
    // Set by the worker, under the lock.
    bool ended = false;
    // Set by the run's thread, under the lock: the entry is not wanted
    // after all. The worker looks at it at every step, without the lock.
    std::atomic<bool> unwanted{false};
    // What the worker made (read by the run's thread once ended).
    uint32_t startedMs = 0;
    ScratchFile* scratch = nullptr;
    std::vector<Shown> shown;
    ArchiveResult failure = ArchiveResult::Ok;
    bool stopped = false;  // it stopped before it was done: do it in its turn
    bool thrown = false;
    RunErrorSignal signal{0};
    bool outOfMemory = false;
    uint16_t computed = CheckStart;
    bool damaged = false;
    // Its bytes may depend on the decoder's buffers as the entries before
    // it left them, or its data is damaged: it is restored again in its
    // turn.
    bool again = false;
    std::vector<uint8_t> half;  // the leading bytes of the block half it leaves
  };

  void Fill();
  void Submit(const std::shared_ptr<Ahead>& a);
  void Restore(const std::shared_ptr<Ahead>& a, int worker);
  void RestoreEntry(Ahead& a, int worker);
  DensedDecoder& DecoderOf(int worker);
  // Run's thread: waits until the worker is done with a; true when it was
  // not done yet.
  bool WaitEnded(const Ahead& a);
  // The worker's scratch file of a goes (it is not to be named).
  void Drop(Ahead& a);
  // a is not wanted: a job that has not begun makes nothing (and is not
  // waited for); one that has is waited for, and what it made goes.
  void Withdraw(Ahead& a);
  ExtractResult InItsTurn(EntryHeader& entry, const Ahead& a, const EntryReading& reading);
  // From now on every entry is restored in its turn on the run's thread:
  // what the workers restored ahead goes.
  void GoOnAlone();

  // The workers that restore entries ahead, and the threads the run was
  // given (the block decoding of a large entry uses those).
  const int threads_;
  const int runThreads_;
  const dos::Handle archive_;
  const bool testing_;
  const uint16_t key_;
  ScratchFiles& scratchFiles_;
  Judge judge_;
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
  // one; used only by the run's thread, one entry at a time.
  std::unique_ptr<WorkPool> blockPool_;
  std::unique_ptr<DensedParallelDecoder> blocks_;
  std::unique_ptr<BlockRunner> blockRunner_;
};

ParallelExtract::Work::Work(int threads, dos::Handle archive, bool testing, uint16_t key,
                            ScratchFiles& scratchFiles, Judge judge)
    : threads_(std::max(1, testing ? threads : std::min(threads, MaxExtractWorkers))),
      runThreads_(threads < 1 ? 1 : threads),
      archive_(archive),
      testing_(testing),
      key_(key),
      scratchFiles_(scratchFiles),
      judge_(std::move(judge)),
      decoders_(size_t(threads_)) {
  scanPos_ = dos::Position(archive_);
  archiveSize_ = dos::Size(archive_);
  // The views are made here, on the run's thread, which owns the archive's
  // handle; each worker then moves only its own.
  for (int i = 0; i < threads_; ++i) views_.push_back(dos::OpenView(archive_));
  // A restoring never waits for anything but the CPU and the disk.
  pool_ = std::make_unique<WorkPool>(threads_, WorkPool::Waking::Backlog);
}

ParallelExtract::Work::~Work() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    stopping_ = true;
  }
  pool_.reset();  // waits for the workers
  blockPool_.reset();
  auto drop = [this](const std::shared_ptr<Ahead>& a) {
    if (a && a->scratch != nullptr) scratchFiles_.Forget(*a->scratch);
  };
  drop(current_);
  for (const std::shared_ptr<Ahead>& a : ahead_) drop(a);
  for (dos::Handle view : views_) {
    if (view != dos::NoHandle) dos::Close(view);
  }
}

DensedDecoder& ParallelExtract::Work::DecoderOf(int worker) {
  std::unique_ptr<DensedDecoder>& d = decoders_[size_t(worker)];
  if (!d) d = std::make_unique<DensedDecoder>();
  return *d;
}

void ParallelExtract::Work::Fill() {
  const size_t window = EntriesAheadPerWorker * size_t(threads_);
  if (scanEnded_ || ahead_.size() >= window) return;
  if (!dos::Seek(archive_, scanPos_)) {
    scanEnded_ = true;
    scanFailure_ = ArchiveResult::ReadFailed;
    return;
  }
  while (!scanEnded_ && ahead_.size() < window) {
    auto a = std::make_shared<Ahead>();
    ArchiveResult r = ReadEntryHeader(archive_, a->entry);
    if (r != ArchiveResult::Ok) {
      // The end of the archive, or a failure that ends the run once the
      // entries before it have had their turn.
      scanEnded_ = true;
      if (r != ArchiveResult::End) scanFailure_ = r;
      break;
    }
    a->dataPos = dos::Position(archive_);
    if (SkipEntryData(archive_, a->entry) != ArchiveResult::Ok) {
      // The entry's own turn fails as it would have (SkipEntryData or
      // ExtractEntry in its turn); nothing after it is read.
      scanEnded_ = true;
      a->prospect = Prospect::InItsTurn;
      a->skipFailed = true;
      ahead_.push_back(std::move(a));
      break;
    }
    // An entry that holds most of what is left of the archive is decoded
    // block by block in its turn, with the run's decoder's buffers.
    a->blockByBlock = a->entry.method == Densed && a->entry.packedSize >= LargeEntry &&
                      archiveSize_ - a->dataPos <= 2 * int64_t(a->entry.packedSize);
    // Every other entry a worker can restore goes to one, which asks the
    // judge (the disk lookups are then off the run's thread).
    if (Restorable(a->entry, key_) && !a->blockByBlock && !alone_) Submit(a);
    ahead_.push_back(std::move(a));
  }
  scanPos_ = dos::Position(archive_);
}

void ParallelExtract::Work::Submit(const std::shared_ptr<Ahead>& a) {
  a->submitted = true;
  pool_->Submit([this, a](int worker) { Restore(a, worker); });
}

void ParallelExtract::Work::Restore(const std::shared_ptr<Ahead>& a, int worker) {
  bool wanted;
  {
    std::lock_guard<std::mutex> hold(lock_);
    wanted = !a->unwanted && !stopping_;
    a->started = true;
    if (!wanted) a->stopped = true;
  }
  while (true) {
    // What the judge says (on this worker, off the run's thread), and how
    // many times directories had been made before it was asked.
    Prospect prospect = Prospect::Now;
    uint64_t made = 0;
    try {
      if (wanted) {
        made = directoriesMade_.load();
        prospect = judge_(a->entry);
        if (prospect == Prospect::Now) RestoreEntry(*a, worker);
      }
    } catch (const RunErrorSignal& signal) {
      std::lock_guard<std::mutex> hold(lock_);
      a->thrown = true;
      a->signal = signal;
    } catch (const std::bad_alloc&) {
      std::lock_guard<std::mutex> hold(lock_);
      a->outOfMemory = true;
    }
    std::lock_guard<std::mutex> hold(lock_);
    // Directories made while the judge was asked may be the one it waits
    // for: it is asked again (DirectoriesMade, which counts under this
    // lock, has passed over it, as it had not ended).
    if (wanted && prospect == Prospect::Later && !a->thrown && !a->outOfMemory &&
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

// ExtractEntry's data part for an entry in its own scratch file, with what
// it shows kept.
void ParallelExtract::Work::RestoreEntry(Ahead& a, int worker) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    a.startedMs = ClockMs();
    if (a.unwanted || stopping_) {
      a.stopped = true;
      return;
    }
  }
  const dos::Handle view = views_[size_t(worker)];
  const EntryHeader& entry = a.entry;
  if (view == dos::NoHandle || !dos::Seek(view, a.dataPos)) {
    a.stopped = true;
    return;
  }
  dos::Handle output = dos::NoHandle;
  ScratchFile* scratch = nullptr;
  if (!testing_) {
    scratch = &scratchFiles_.Add();
    {
      std::lock_guard<std::mutex> hold(lock_);
      a.scratch = scratch;
    }
    if (!scratch->CreateBeside(entry.name.view())) {
      a.failure = ArchiveResult::WriteFailed;
      return;
    }
    output = scratch->Handle();
  }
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
  std::vector<Shown> shown;
  ArchiveResult failure = ArchiveResult::Ok;
  // The judge said Now: the name was safe and its directory there, and the
  // scratch file has been made in it.
  const bool looked = scratch != nullptr;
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
    const std::function<bool()> stopOrFull = [&stop, &recorder] { return recorder.full() || stop(); };
    WatchedStreams watched(streams, isText, stopOrFull);
    CodecResult result = decoder.Decode(watched, uint32_t(entry.packedSize), computed, isText);
    shown = std::move(recorder.shown);
    if (watched.stopped()) {
      stopped = true;
    } else {
      failure = FailureOf(result, streams);
      damaged = result == CodecResult::Damaged;
      again = damaged || watched.readBefore();
      if (failure == ArchiveResult::Ok && !again) {
        const uint8_t* blockHalf = decoder.WorkBuffer() + BlockSize;
        half.assign(blockHalf, blockHalf + watched.reach());
      }
    }
  }
  // An entry restored intact takes its name in its turn, unless its name
  // is no longer wanted: its date/time and attributes are given here, off
  // the run's thread.
  if (scratch != nullptr && failure == ArchiveResult::Ok && !stopped && !again && !damaged &&
      computed == entry.checkValue)
    scratch->Stamp(entry.fileTime, uint8_t(entry.attributes));
  std::lock_guard<std::mutex> hold(lock_);
  a.prospect = Prospect::Now;
  a.looked = looked;
  a.shown = std::move(shown);
  a.failure = failure;
  a.stopped = stopped;
  a.computed = computed;
  a.damaged = damaged;
  a.again = again;
  a.half = std::move(half);
}

bool ParallelExtract::Work::WaitEnded(const Ahead& a) {
  std::unique_lock<std::mutex> hold(lock_);
  const bool waited = !a.ended;
  if (waited) {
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
  return waited;
}

void ParallelExtract::Work::Drop(Ahead& a) {
  if (a.scratch != nullptr) scratchFiles_.Forget(*a.scratch);
  a.scratch = nullptr;
}

void ParallelExtract::Work::Withdraw(Ahead& a) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    a.unwanted = true;
    if (!a.started) return;
  }
  WaitEnded(a);
  Drop(a);
}

bool ParallelExtract::Work::Next(EntryHeader& entry) {
  // The reads of an entry restored in its turn would look for a break; one
  // restored ahead makes none here, so its turn looks for one itself.
  dos::CheckBreak();
  if (current_) {
    // The entry before was neither extracted nor skipped: it goes.
    Skip();
  }
  Fill();
  if (ahead_.empty()) {
    if (scanFailure_ != ArchiveResult::Ok) {
      ArchiveResult failure = scanFailure_;
      scanFailure_ = ArchiveResult::Ok;
      RunError(RunErrorCodeOf(failure));
    }
    return false;
  }
  current_ = std::move(ahead_.front());
  ahead_.pop_front();
  entry = current_->entry;
  Fill();
  return true;
}

// ExtractEntry on the run's thread, with the run's decoder, from the
// entry's data; the archive is then put back where the reading ahead is.
ExtractResult ParallelExtract::Work::InItsTurn(EntryHeader& entry, const Ahead& a,
                                               const EntryReading& reading) {
  if (!dos::Seek(archive_, a.dataPos)) return ExtractResult{ArchiveResult::ReadFailed};
  const bool large = a.blockByBlock;
  if (large && !blocks_) {
    // Two workers fewer than the run's threads, as for the coding of a
    // large file, and no more than the decoder gains from.
    const int workers =
        std::min(runThreads_ > 3 ? runThreads_ - 2 : runThreads_, MaxBlockWorkers);
    blockPool_ = std::make_unique<WorkPool>(workers);
    blocks_ = std::make_unique<DensedParallelDecoder>(unsigned(workers));
    blockRunner_ = std::make_unique<BlockRunner>(*blockPool_);
  }
  ExtractResult result;
  if (large) {
    const LentBlockDecoder blocks{*blocks_, *blockRunner_};
    result = ExtractEntry(archive_, entry, reading, &blocks);
  } else {
    result = ExtractEntry(archive_, entry, reading);
  }
  if (a.skipFailed) {
    // The next header is where the entry's turn has left the archive.
    scanPos_ = dos::Position(archive_);
    scanEnded_ = false;
    return result;
  }
  if (!dos::Seek(archive_, scanPos_)) return ExtractResult{ArchiveResult::ReadFailed};
  return result;
}

ExtractResult ParallelExtract::Work::Extract(EntryHeader& entry, const EntryReading& reading,
                                             bool safeTarget) {
  std::shared_ptr<Ahead> a = std::move(current_);
  if (!a->submitted) return InItsTurn(entry, *a, reading);
  const bool waited = WaitEnded(*a);
  // Not restored ahead (the judge said so): nothing was made.
  if (a->declined) return InItsTurn(entry, *a, reading);
  // The disk may have changed while the worker was still at it.
  if (waited && !reading.testing) safeTarget = IsSafeTarget(entry.name.view());
  if (a->thrown || a->outOfMemory) Drop(*a);
  if (a->thrown) throw a->signal;
  if (a->outOfMemory) RunError(RunErrorCode::OutOfMemory);
  // A failure (a full disk, say) may have come from the files restored
  // ahead: they go, and the run goes on as on one thread, this entry first,
  // so that it fails, or not, where one thread would.
  if (a->failure != ArchiveResult::Ok) {
    Drop(*a);
    GoOnAlone();
    return InItsTurn(entry, *a, reading);
  }
  // A name that has become unsafe since, another key, work stopped short,
  // or bytes that may need what the entries before left: it is done again
  // in its turn.
  const bool keyChanged = (entry.flags & FlagGarbled) != 0 && reading.key != key_;
  if (a->stopped || a->again || keyChanged || (!reading.testing && !safeTarget)) {
    Drop(*a);
    return InItsTurn(entry, *a, reading);
  }
  reading.observer.ReadingStarted(entry.name);
  reading.observer.WorkBeganAt(a->startedMs);
  for (const Shown& s : a->shown) {
    if (s.start) {
      reading.observer.ProgressStarted(s.amount);
    } else {
      reading.observer.ProgressShown(s.fraction);
    }
  }
  // The decoder's block half is left as this entry would have left it.
  if (!a->half.empty())
    std::memcpy(reading.decoder.WorkBuffer() + BlockSize, a->half.data(), a->half.size());
  ScratchFile none;
  ExtractResult result = SettleEntry(entry, reading.testing, a->scratch ? *a->scratch : none,
                                     reading.observer, a->computed, a->damaged);
  Drop(*a);
  return result;
}

void ParallelExtract::Work::Skip() {
  std::shared_ptr<Ahead> a = std::move(current_);
  if (!a) return;
  // As SkipEntryData in its turn, the entry's failure to be passed ends
  // the run.
  if (a->skipFailed) RunError(RunErrorCodeOf(ArchiveResult::ReadFailed));
  if (a->submitted) Withdraw(*a);
}

void ParallelExtract::Work::GoOnAlone() {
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

void ParallelExtract::Work::DirectoriesMade() {
  if (alone_) return;
  {
    std::lock_guard<std::mutex> hold(lock_);
    ++directoriesMade_;
  }
  // The entries whose judge said Later are judged again, on a worker.
  for (const std::shared_ptr<Ahead>& a : ahead_) {
    {
      std::lock_guard<std::mutex> hold(lock_);
      if (!a->submitted || !a->ended || !a->declined || a->prospect != Prospect::Later ||
          a->unwanted)
        continue;
      a->started = a->ended = a->declined = false;
    }
    Submit(a);
  }
}

bool ParallelExtract::Work::LookedAhead() {
  if (!current_ || !current_->submitted) return false;
  std::lock_guard<std::mutex> hold(lock_);
  return current_->ended && current_->looked;
}

ParallelExtract::ParallelExtract(int threads, dos::Handle archive, bool testing, uint16_t key,
                                 ScratchFiles& scratchFiles, Judge judge)
    : work_(std::make_unique<Work>(threads, archive, testing, key, scratchFiles,
                                   std::move(judge))) {}

ParallelExtract::~ParallelExtract() = default;

bool ParallelExtract::Next(EntryHeader& entry) { return work_->Next(entry); }

ExtractResult ParallelExtract::Extract(EntryHeader& entry, const EntryReading& reading,
                                       bool safeTarget) {
  return work_->Extract(entry, reading, safeTarget);
}

void ParallelExtract::Skip() { work_->Skip(); }

void ParallelExtract::DirectoriesMade() { work_->DirectoriesMade(); }

bool ParallelExtract::LookedAhead() { return work_->LookedAhead(); }

}  // namespace kelvo
