// Coding ahead: the workers code the planned
// files into lists of steps, the run's thread takes the steps in order and
// does them.
#include "lib/coding_ahead.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <utility>

#include "archive/block_io.h"
#include "archive/check.h"
#include "archive/entry_header.h"
#include "archive/entry_writer.h"
#include "archive/file_streams.h"
#include "lib/block_runner.h"
#include "lib/work_pool.h"
#include "densed/block_check.h"
#include "densed/densed.h"
#include "densed/parallel_encoder.h"
#include "densed/text_reduction.h"
#include "platform/run_error.h"
#include "select/elapsed.h"
#include "select/names.h"

namespace kelvo {

namespace {

// Code bytes one file may keep waiting for the run's thread, and, per
// worker, those all files but the one being written may keep together. A
// worker that would keep more waits until the run's thread has taken some.
constexpr size_t BytesPerFile = size_t(1) << 20;
constexpr size_t BytesPerWorker = size_t(1) << 20;
// Files planned ahead of the one being written whose coding may have begun:
// enough that while the large files are coded, the workers find small
// files to code (on a tree of 50 MB whose first 18 files hold 12 MB, 64 a
// worker rather than 16 take 15 threads about an eighth faster, and 128
// rather than 64 about a tenth; the memory is bounded by the bytes above
// all the same).
constexpr size_t FilesAheadPerWorker = 128;
// How often the run's thread, while it waits for a worker, looks for a
// break.
constexpr auto BreakLook = std::chrono::milliseconds(20);
// A file of at least this many bytes is coded block by block on several
// threads, one such file at a time, in the order the files are written
// (smaller files are coded whole, each on its worker, meanwhile): eight
// blocks for every two threads. The more file workers there are, the
// larger a file they code whole side by side in the time the block encoder
// would take for it, one file after the other (a file of 40 blocks gains
// only 2 to 3 times there on 13 workers): on the corpus tree, 15 threads
// take about a third less time so than from 8 blocks on.
int32_t LargeFileBytes(int threads) {
  return 8 * int32_t(BlockSize) * (threads < 4 ? 1 : threads / 2);
}

static_assert(StoredLimit < BlockSize, "a Stored entry is its first block");

// One thing the run's thread does for a coded file, in the order coded.
struct Step {
  enum class Kind : uint8_t {
    ProgressStart,  // amount: the size shown
    ProgressShow,   // fraction
    LengthWord,     // bytes: the two of a block's length word (WriteExact)
    Code,           // bytes: a block's code (GarbleAndWrite)
    Stored,         // bytes: a Stored piece (GarbleAndWrite, counted as written)
    Done,           // check, amount: the entry's check value and packed size
    Failed,         // result: AddFile fails with it here
    Canceled,       // a break (or the end of the work) stopped the coding
    Thrown,         // signal: a RunError raised while coding
    OutOfMemory,    // the worker ran out of memory
  };
  explicit Step(Kind k) : kind(k) {}
  Kind kind;
  double fraction = 0;
  int32_t amount = 0;
  uint16_t check = 0;
  ArchiveResult result = ArchiveResult::Ok;
  RunErrorSignal signal{0};
  std::vector<uint8_t> bytes;
};

// An observer that hears nothing: the reading side of the coding streams
// reports to nobody.
class Unheard final : public EntryObserver {
 public:
  void AddingStarted(const ShortString&, std::string_view) override {}
  ShortString AskComment() override { return ShortString(); }
  void EntryWritten(const EntryHeader&) override {}
  void ReadingStarted(const ShortString&) override {}
  void EntryRead(EntryOutcome, bool) override {}
  void ProgressStarted(int32_t) override {}
  void ProgressShown(double) override {}
};

}  // namespace

// A planned file: filled by the worker that codes it, under the work's
// lock, and emptied step by step by the run's thread.
struct CodingAhead::Coded {
  FileToAdd file;
  size_t index = 0;        // its place among the planned files
  uint32_t startedMs = 0;  // ClockMs when its worker began
  // Set once the source is open and measured (or failed to be).
  bool opened = false;
  ArchiveResult openResult = ArchiveResult::Ok;
  uint8_t attributes = 0;
  uint32_t fileTime = 0;
  int32_t size = 0;
  // Set once the first block is read (or failed to be).
  bool firstRead = false;
  ArchiveResult firstResult = ArchiveResult::Ok;
  FirstBlock first;
  uint16_t firstCheck = 0;
  // The steps given and not yet taken, and the code bytes they hold (an
  // empty vector holds no memory: most planned files wait with none).
  std::vector<Step> steps;
  size_t waitingBytes = 0;
  // The worker is done with it: every step it will give is given.
  bool ended = false;
};

class CodingAhead::Work {
 public:
  // One file worker fewer than the run's threads, from three on: the run's
  // thread, which writes every entry, keeps a core (and the memory of one
  // encoder goes to the files coded ahead).
  explicit Work(int threads)
      : threads_(threads < 1 ? 1 : threads),
        largeFile_(LargeFileBytes(threads_)),
        encoders_(size_t(threads_)) {
    pool_ = std::make_unique<WorkPool>(threads_ > 2 ? threads_ - 1 : threads_);
  }
  ~Work() {
    {
      std::lock_guard<std::mutex> hold(lock_);
      stopping_ = true;
    }
    room_.notify_all();
    blocksFreed_.notify_all();
    pool_.reset();  // waits for the workers
  }

  void Plan(const std::vector<FileToAdd>& files) {
    {
      std::lock_guard<std::mutex> hold(lock_);
      settled_.resize(settled_.size() + files.size(), false);
    }
    for (const FileToAdd& f : files) {
      auto coded = std::make_shared<Coded>();
      coded->file = f;
      coded->index = planned_.size();
      planned_.push_back(std::move(coded));
    }
    SubmitMore();
  }

  bool IsNext(std::string_view source, std::string_view storedName) const {
    if (written_ >= planned_.size()) return false;
    const FileToAdd& f = planned_[written_]->file;
    return f.source.view() == source && f.storedName.view() == storedName;
  }

  ArchiveResult MeasureNext(int32_t& size);
  ArchiveResult AddNext(dos::Handle archive, EntryHeader& entry, uint16_t key,
                        EntryObserver& observer);

 private:
  // Read by the workers while the run's thread may be taking the pool
  // down: it looks only at what outlives the pool.
  bool Stopping() const { return stopping_.load() || dos::BreakPending(); }
  void SubmitMore();
  void Code(const std::shared_ptr<Coded>& f, int worker);
  void CodeFile(const std::shared_ptr<Coded>& f, DensedEncoder& encoder);
  void Post(Coded& f, Step step);
  // Posts the steps before a block's code (emptying before), then the
  // code, in one turn, and waits while the file, or all files but the one
  // being written, keep too much. False when the work is stopping.
  bool PostCode(Coded& f, std::vector<Step>& before, const uint8_t* code, size_t n);
  // Posts the steps kept (emptying them), in one turn.
  void PostAll(Coded& f, std::vector<Step>& steps);
  DensedEncoder& EncoderOf(int worker);

  // Under lock_: notes that f is coded whole or has the block encoder, so
  // that the large file after it may have it next.
  void Settle(const Coded& f);
  // Waits until the block encoder is free and every file planned before f
  // is settled, then gives it to f; false when the work is stopping.
  bool TakeBlocks(const Coded& f);
  void ReleaseBlocks();

  // Run's thread: waits until `ready` holds for f or its worker is done.
  template <typename Ready>
  void WaitFor(std::unique_lock<std::mutex>& hold, const Coded& f, Ready ready);
  // Waits for f's next steps and moves every one given so far into taken
  // (empty before); the code they hold no longer counts as waiting.
  void TakeSteps(Coded& f, std::vector<Step>& taken);
  // The end of a file whose worker stopped before the step wanted: a
  // RunError raised on the worker, or a break.
  [[noreturn]] void EndedEarly(Coded& f);
  [[noreturn]] static void Raise(const Step& step);

  class Streams;

  const int threads_;
  const int32_t largeFile_;  // a file coded block by block has at least these bytes
  // Each worker's encoder, made by the worker itself when it first codes.
  std::vector<std::unique_ptr<DensedEncoder>> encoders_;
  // The planned files in order; written_ is the next to be written,
  // submitted_ the next whose coding is not yet asked for.
  std::vector<std::shared_ptr<Coded>> planned_;
  size_t written_ = 0;
  size_t submitted_ = 0;

  std::mutex lock_;
  // A worker gave a step of the file being written (the only one the run's
  // thread waits for: the steps of the files ahead wake nobody).
  std::condition_variable progress_;
  std::condition_variable room_;      // the run's thread took one
  const Coded* current_ = nullptr;    // the file being written
  size_t waitingBytes_ = 0;           // code bytes of all files not taken
  // Set under lock_ (for the waits on it), read by workers anywhere.
  std::atomic<bool> stopping_{false};
  // The coding of large files block by block: the encoder and the pool its
  // tasks run on, made for the first large file (under blocksMade_), used
  // by one worker at a time. It is given in the order the files are
  // written: a large file waits for it until every file planned before it
  // is coded whole or has had it, so the file that has it never waits for
  // a later one and the file being written always goes on. A large file
  // waiting is not coded whole instead: the next large file starts on the
  // encoder's workers as soon as the one before is done. They outlast
  // pool_, whose workers may wait on them.
  std::mutex blocksMade_;
  std::unique_ptr<WorkPool> blockPool_;
  std::unique_ptr<DensedParallelEncoder> blocks_;
  bool blocksBusy_ = false;        // under lock_
  std::vector<bool> settled_;      // per planned file, under lock_
  size_t unsettled_ = 0;           // the first planned file not settled
  std::condition_variable blocksFreed_;  // the encoder was freed or a file settled
  std::unique_ptr<WorkPool> pool_;
};

// The coding streams of one file: the source is read as for AddFile, the
// length words and the code become steps, and so does the progress. The
// steps before a block's code are kept and posted with it, so that the run's
// thread is woken once a block instead of at every step; Flush posts what
// is kept at the end.
class CodingAhead::Work::Streams final : public DensedStreams {
 public:
  Streams(Work& work, Coded& f, dos::Handle source, uint32_t sourceLeft)
      : work_(work), f_(f), reading_(FileStreams::ForEncode(source, sourceLeft, dos::NoHandle, 0, unheard_)) {}

  bool canceled() const { return canceled_; }
  const FileStreams& reading() const { return reading_; }
  void Flush() { work_.PostAll(f_, kept_); }

  StreamStatus ReadSource(uint8_t* buffer, size_t n, size_t& got, uint16_t& check) override {
    if (work_.Stopping()) return Cancel();
    return reading_.ReadSource(buffer, n, got, check);
  }
  StreamStatus UnreadSourceByte() override { return reading_.UnreadSourceByte(); }
  StreamStatus WriteLengthWord(const uint8_t* word) override {
    Step step(Step::Kind::LengthWord);
    step.bytes.assign(word, word + 2);
    kept_.push_back(std::move(step));
    return StreamStatus::Ok;
  }
  StreamStatus WriteCode(uint8_t* buffer, size_t n) override {
    return work_.PostCode(f_, kept_, buffer, n) ? StreamStatus::Ok : Cancel();
  }
  // Never asked while coding.
  StreamStatus ReadLengthWord(uint8_t*) override { return StreamStatus::Failed; }
  StreamStatus ReadCode(uint8_t*, size_t, size_t&) override { return StreamStatus::Failed; }
  StreamStatus WriteOutput(const uint8_t*, size_t, uint16_t&) override {
    return StreamStatus::Failed;
  }
  uint16_t Check(const uint8_t* buffer, size_t n) override { return BlockCheck(buffer, n); }
  void ProgressStart(int32_t size) override {
    Step step(Step::Kind::ProgressStart);
    step.amount = size;
    kept_.push_back(std::move(step));
  }
  void ProgressShow(double fraction) override {
    Step step(Step::Kind::ProgressShow);
    step.fraction = fraction;
    kept_.push_back(std::move(step));
  }

 private:
  StreamStatus Cancel() {
    canceled_ = true;
    return StreamStatus::Failed;
  }

  Work& work_;
  Coded& f_;
  Unheard unheard_;
  FileStreams reading_;
  std::vector<Step> kept_;
  bool canceled_ = false;
};

void CodingAhead::Work::SubmitMore() {
  const size_t ahead = FilesAheadPerWorker * size_t(threads_);
  while (submitted_ < planned_.size() && submitted_ < written_ + ahead) {
    std::shared_ptr<Coded> f = planned_[submitted_++];
    pool_->Submit([this, f](int worker) { Code(f, worker); });
  }
}

DensedEncoder& CodingAhead::Work::EncoderOf(int worker) {
  std::unique_ptr<DensedEncoder>& e = encoders_[size_t(worker)];
  if (!e) e = std::make_unique<DensedEncoder>();
  return *e;
}

void CodingAhead::Work::Settle(const Coded& f) {
  settled_[f.index] = true;
  const size_t before = unsettled_;
  while (unsettled_ < settled_.size() && settled_[unsettled_]) ++unsettled_;
  if (unsettled_ != before) blocksFreed_.notify_all();
}

bool CodingAhead::Work::TakeBlocks(const Coded& f) {
  {
    std::lock_guard<std::mutex> making(blocksMade_);
    if (!blocks_) {
      // Two workers fewer than the run's threads: with every file worker's
      // own encoder beside it, the memory at 15 threads stays within 64 MiB.
      // Half as many where at least as many files as threads are planned
      // after the first large one: coded whole meanwhile, they keep the
      // cores busy beside it, and the memory (about 2 MiB a worker) goes
      // to the files coded ahead. A thread for each of them (the encoder
      // never has more tasks), which make their states, side by side.
      size_t following;
      {
        std::lock_guard<std::mutex> hold(lock_);
        following = settled_.size() - f.index - 1;
      }
      int workers = threads_ > 3 ? threads_ - 2 : threads_;
      if (following >= size_t(threads_) && workers > 3) workers = (workers + 1) / 2;
      blockPool_ = std::make_unique<WorkPool>(workers);
      BlockRunner maker(*blockPool_);
      blocks_ = std::make_unique<DensedParallelEncoder>(unsigned(workers), &maker);
    }
  }
  std::unique_lock<std::mutex> hold(lock_);
  blocksFreed_.wait(hold, [&] {
    return stopping_ || dos::BreakPending() || (!blocksBusy_ && unsettled_ == f.index);
  });
  if (stopping_ || dos::BreakPending()) return false;
  blocksBusy_ = true;
  Settle(f);
  return true;
}

void CodingAhead::Work::ReleaseBlocks() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    blocksBusy_ = false;
  }
  blocksFreed_.notify_all();
}

void CodingAhead::Work::Post(Coded& f, Step step) {
  bool wake;
  {
    std::lock_guard<std::mutex> hold(lock_);
    f.steps.push_back(std::move(step));
    wake = current_ == &f;
  }
  if (wake) progress_.notify_all();
}

void CodingAhead::Work::PostAll(Coded& f, std::vector<Step>& steps) {
  if (steps.empty()) return;
  bool wake;
  {
    std::lock_guard<std::mutex> hold(lock_);
    for (Step& step : steps) f.steps.push_back(std::move(step));
    wake = current_ == &f;
  }
  steps.clear();
  if (wake) progress_.notify_all();
}

bool CodingAhead::Work::PostCode(Coded& f, std::vector<Step>& before, const uint8_t* code,
                                 size_t n) {
  Step step(Step::Kind::Code);
  step.bytes.assign(code, code + n);
  std::unique_lock<std::mutex> hold(lock_);
  for (Step& kept : before) f.steps.push_back(std::move(kept));
  before.clear();
  f.steps.push_back(std::move(step));
  f.waitingBytes += n;
  waitingBytes_ += n;
  if (current_ == &f) progress_.notify_all();
  const size_t budget = BytesPerWorker * size_t(threads_);
  room_.wait(hold, [&] {
    return stopping_ || dos::BreakPending() ||
           (f.waitingBytes <= BytesPerFile && (current_ == &f || waitingBytes_ <= budget));
  });
  return !(stopping_ || dos::BreakPending());
}

void CodingAhead::Work::Code(const std::shared_ptr<Coded>& f, int worker) {
  try {
    CodeFile(f, EncoderOf(worker));
  } catch (const RunErrorSignal& signal) {
    Step step(Step::Kind::Thrown);
    step.signal = signal;
    Post(*f, std::move(step));
  } catch (const std::bad_alloc&) {
    Post(*f, Step(Step::Kind::OutOfMemory));
  }
  bool wake;
  {
    std::lock_guard<std::mutex> hold(lock_);
    f->ended = true;
    wake = current_ == f.get();
  }
  if (wake) progress_.notify_all();
}

// What AddFile does with the source, with the writes and the display left
// as steps for the run's thread.
void CodingAhead::Work::CodeFile(const std::shared_ptr<Coded>& coded, DensedEncoder& encoder) {
  Coded& f = *coded;
  const uint32_t started = ClockMs();
  EntrySource source;
  ArchiveResult opened = OpenEntrySource(f.file.source.view(), source);
  const bool large = threads_ > 1 && opened == ArchiveResult::Ok && source.size >= largeFile_;
  bool wake;
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (!large) Settle(f);
    f.startedMs = started;
    f.opened = true;
    f.openResult = opened;
    f.attributes = source.attributes;
    f.fileTime = source.fileTime;
    f.size = source.size;
    wake = current_ == &f;
  }
  if (wake) progress_.notify_all();
  if (opened != ArchiveResult::Ok || source.size == 0) return;

  // A large file is coded block by block: the same blocks, byte for byte.
  if (large && !TakeBlocks(f)) {
    Post(f, Step(Step::Kind::Canceled));
    return;
  }
  struct Release {
    Work& work;
    bool large;
    ~Release() {
      if (large) work.ReleaseBlocks();
    }
  } release{*this, large};

  // The first block goes into the worker's own encoder, which the block
  // encoder is lent for a large file.
  FirstBlock first;
  uint16_t check = CheckStart;
  ArchiveResult read = ReadFirstBlock(source, encoder, first, check);
  {
    std::lock_guard<std::mutex> hold(lock_);
    f.firstRead = true;
    f.firstResult = read;
    f.first = first;
    f.firstCheck = check;
    wake = current_ == &f;
  }
  if (wake) progress_.notify_all();
  if (read != ArchiveResult::Ok) return;

  if (first.method == Stored) {
    // The whole file is the first block (StoredEncode's first piece).
    Step start(Step::Kind::ProgressStart);
    start.amount = source.size;
    Post(f, std::move(start));
    uint8_t* upper = encoder.BlockHalf();
    size_t piece = size_t(source.size);
    size_t outLen = first.isText ? piece - CompactText(upper, piece) : piece;
    Step stored(Step::Kind::Stored);
    stored.bytes.assign(upper, upper + outLen);
    Post(f, std::move(stored));
    Step shown(Step::Kind::ProgressShow);
    shown.fraction = 1.0;
    Post(f, std::move(shown));
    Step done(Step::Kind::Done);
    done.check = check;
    done.amount = int32_t(outLen);
    Post(f, std::move(done));
    return;
  }

  Streams streams(*this, f, source.handle, uint32_t(source.size) - uint32_t(first.length));
  uint32_t packed = 0;
  CodecResult result;
  try {
    if (large) {
      BlockRunner runner(*blockPool_);
      result = blocks_->Encode(streams, runner, uint32_t(source.size), uint16_t(first.length),
                               check, first.isText, packed, nullptr, &encoder);
    } else {
      result = encoder.Encode(streams, uint32_t(source.size), uint16_t(first.length), check,
                              first.isText, packed);
    }
  } catch (...) {
    // What was shown before the failure is shown before it ends the run.
    streams.Flush();
    throw;
  }
  streams.Flush();
  if (streams.canceled()) {
    Post(f, Step(Step::Kind::Canceled));
    return;
  }
  ArchiveResult failure = FailureOf(result, streams.reading());
  if (failure != ArchiveResult::Ok) {
    Step failed(Step::Kind::Failed);
    failed.result = failure;
    Post(f, std::move(failed));
    return;
  }
  Step done(Step::Kind::Done);
  done.check = check;
  done.amount = int32_t(packed);
  Post(f, std::move(done));
}

template <typename Ready>
void CodingAhead::Work::WaitFor(std::unique_lock<std::mutex>& hold, const Coded& f, Ready ready) {
  while (!ready() && !f.ended) {
    if (progress_.wait_for(hold, BreakLook) == std::cv_status::timeout) {
      hold.unlock();
      dos::CheckBreak();
      hold.lock();
    }
  }
}

void CodingAhead::Work::TakeSteps(Coded& f, std::vector<Step>& taken) {
  std::unique_lock<std::mutex> hold(lock_);
  WaitFor(hold, f, [&] { return !f.steps.empty(); });
  // A worker always ends a file with a last step (Done, Failed, Canceled,
  // Thrown or OutOfMemory) once its first block is read.
  if (f.steps.empty()) {
    taken.emplace_back(Step::Kind::Canceled);
    return;
  }
  taken.swap(f.steps);
  size_t code = 0;
  for (const Step& step : taken)
    if (step.kind == Step::Kind::Code) code += step.bytes.size();
  if (code == 0) return;
  f.waitingBytes -= code;
  waitingBytes_ -= code;
  hold.unlock();
  room_.notify_all();
}

void CodingAhead::Work::Raise(const Step& step) {
  if (step.kind == Step::Kind::Thrown) throw step.signal;
  if (step.kind == Step::Kind::OutOfMemory) RunError(RunErrorCode::OutOfMemory);
  // A break: it ends the run here, as it would have on this thread.
  dos::CheckBreak();
  RunError(RunErrorCode::Canceled);
}

void CodingAhead::Work::EndedEarly(Coded& f) {
  std::unique_lock<std::mutex> hold(lock_);
  Step last = f.steps.empty() ? Step(Step::Kind::Canceled) : std::move(f.steps.back());
  hold.unlock();
  Raise(last);
}

ArchiveResult CodingAhead::Work::MeasureNext(int32_t& size) {
  dos::CheckBreak();
  Coded& f = *planned_[written_];
  std::unique_lock<std::mutex> hold(lock_);
  // The file waited for is the one to be written next: its worker may keep
  // all the code it makes meanwhile.
  current_ = &f;
  room_.notify_all();
  WaitFor(hold, f, [&] { return f.opened; });
  if (!f.opened) {
    hold.unlock();
    EndedEarly(f);
  }
  size = f.size;
  return f.openResult;
}

ArchiveResult CodingAhead::Work::AddNext(dos::Handle archive, EntryHeader& entry, uint16_t key,
                                         EntryObserver& observer) {
  // As the reads of a file coded on this thread would, each turn looks for
  // a break.
  dos::CheckBreak();
  std::shared_ptr<Coded> coded = std::move(planned_[written_++]);
  Coded& f = *coded;
  {
    std::lock_guard<std::mutex> hold(lock_);
    current_ = &f;
  }
  room_.notify_all();
  SubmitMore();
  // The planned file is let go when this returns, however it returns.
  struct Written {
    Work& work;
    ~Written() {
      std::lock_guard<std::mutex> hold(work.lock_);
      work.current_ = nullptr;
    }
  } written{*this};

  const FileToAdd& file = f.file;
  entry.name = file.storedName.empty() ? ShortString(StripDrive(file.source.view())) : file.storedName;
  {
    std::unique_lock<std::mutex> hold(lock_);
    WaitFor(hold, f, [&] { return f.opened; });
    if (!f.opened) {
      hold.unlock();
      EndedEarly(f);
    }
  }
  if (f.openResult != ArchiveResult::Ok) return f.openResult;
  entry.attributes = f.attributes;
  entry.fileTime = f.fileTime;
  entry.originalSize = f.size;
  entry.checkValue = CheckStart;
  entry.packedSize = entry.originalSize;

  observer.AddingStarted(entry.name, SourceDirectoryText(file.source.view()));
  observer.WorkBeganAt(f.startedMs);
  entry.comment = observer.AskComment();

  if (entry.originalSize == 0) {
    entry.flags = EntryFlags(entry, false, key);
    entry.method = Stored;
    if (ArchiveResult r = WriteEntryHeader(archive, entry); r != ArchiveResult::Ok) return r;
    entry.packedSize = 0;
    observer.EntryWritten(entry);
    return RewriteEntryTrailer(archive, entry);
  }

  {
    std::unique_lock<std::mutex> hold(lock_);
    WaitFor(hold, f, [&] { return f.firstRead; });
    if (!f.firstRead) {
      hold.unlock();
      EndedEarly(f);
    }
  }
  if (f.firstResult != ArchiveResult::Ok) return f.firstResult;
  entry.checkValue = f.firstCheck;
  entry.method = f.first.method;
  entry.flags = EntryFlags(entry, f.first.isText, key);
  if (ArchiveResult r = WriteEntryHeader(archive, entry); r != ArchiveResult::Ok) return r;

  int32_t stored = 0;
  // Taken in turns of every step given so far: one turn of the lock for
  // all of them.
  std::vector<Step> taken;
  size_t next = 0;
  for (;;) {
    if (next == taken.size()) {
      taken.clear();
      next = 0;
      TakeSteps(f, taken);
    }
    Step step = std::move(taken[next++]);
    switch (step.kind) {
      case Step::Kind::ProgressStart:
        observer.ProgressStarted(step.amount);
        break;
      case Step::Kind::ProgressShow:
        observer.ProgressShown(step.fraction);
        break;
      case Step::Kind::LengthWord:
        if (ArchiveResult r = WriteExact(archive, step.bytes.data(), 2); r != ArchiveResult::Ok)
          return r;
        break;
      case Step::Kind::Code:
      case Step::Kind::Stored: {
        size_t n = step.bytes.size();
        if (ArchiveResult r = GarbleAndWrite(archive, step.bytes.data(), n, key);
            r != ArchiveResult::Ok)
          return r;
        if (step.kind == Step::Kind::Stored) stored += int32_t(n);
        break;
      }
      case Step::Kind::Done:
        entry.checkValue = step.check;
        entry.packedSize = entry.method == Stored ? stored : step.amount;
        observer.EntryWritten(entry);
        return RewriteEntryTrailer(archive, entry);
      case Step::Kind::Failed:
        return step.result;
      case Step::Kind::Canceled:
      case Step::Kind::Thrown:
      case Step::Kind::OutOfMemory:
        Raise(step);
    }
  }
}

CodingAhead::CodingAhead(int threads) : work_(std::make_unique<Work>(threads)) {}

CodingAhead::~CodingAhead() = default;

void CodingAhead::Plan(const std::vector<FileToAdd>& files) { work_->Plan(files); }

bool CodingAhead::IsNext(std::string_view source, std::string_view storedName) const {
  return work_->IsNext(source, storedName);
}

ArchiveResult CodingAhead::MeasureNext(int32_t& size) { return work_->MeasureNext(size); }

ArchiveResult CodingAhead::AddNext(dos::Handle archive, EntryHeader& entry, uint16_t key,
                                   EntryObserver& observer) {
  return work_->AddNext(archive, entry, key, observer);
}

}  // namespace kelvo
