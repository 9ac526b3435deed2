// The parts of restoring entries ahead of their turn that the reader's
// reading ahead and the archiver's test of the new archive it writes share:
// how far ahead, which entries, the progress an entry would show kept for
// its turn, the watch over the decoder's streams that tells whether an
// entry reaches into what the entries before it left in the decoder, and
// the block-parallel decoder lent to the decoding of a large entry.
#pragma once
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <vector>

#include "archive/entry_header.h"
#include "archive/entry_observer.h"
#include "archive/entry_reader.h"
#include "archive/format.h"
#include "densed/block_check.h"
#include "densed/densed.h"
#include "densed/parallel_decoder.h"
#include "densed/text_reduction.h"

namespace kelvo::api::impl {

// What the observer is told while an entry's data moves, in order.
struct ProgressStep {
  bool start;  // ProgressStarted(amount), else Progress(fraction)
  int32_t amount;
  double fraction;
};

// Entries read ahead of the one in its turn, per worker.
constexpr size_t EntriesAheadPerWorker = 16;
// The steps of the display one entry restored ahead may keep (three for
// each block, some 90 MB of a file): an entry with more is left to its turn,
// so that what is kept never grows with the size of a file.
constexpr size_t MaxShownPerEntry = 8192;
// A Densed entry of at least this much data (eight blocks' worth) that
// holds at least half of the archive from its data on is decoded block by
// block on a pool of its own, in its turn on the program's thread: the workers
// would have little else to do meanwhile. Among many entries, a large one
// is restored ahead as the others are, whole, on one worker.
constexpr int32_t LargeEntry = 8 * 32768;
// The block decoder gains nothing from more workers than this: the run's
// thread, which reads, replays and writes the blocks, is then the limit.
constexpr int MaxBlockWorkers = 6;
// Extracting gains nothing from more workers than this: the files they
// make in a directory and the names the program's thread gives them there take
// turns at the directory's locks (the host layer's and the kernel's), and
// from here on more workers make every file slower. Testing makes no files
// and uses every thread.
constexpr int MaxExtractWorkers = 4;
// How often the program's thread, while it waits for a worker, looks for a
// break.
constexpr auto BreakLook = std::chrono::milliseconds(20);

// The block-parallel decoder lent to the decoding of an entry decoded
// block by block in its turn: it gets the reader's decoder's buffers first
// and gives them back after.
class LentBlockDecoder final : public BlockDecoding {
 public:
  LentBlockDecoder(DensedParallelDecoder& decoder, DensedTaskRunner& runner)
      : decoder_(decoder), runner_(runner) {}
  bool Takes(int32_t packedSize) const override { return packedSize >= LargeEntry; }
  CodecResult Decode(DensedDecoder& runDecoder, DensedStreams& streams, uint32_t packedSize,
                     uint16_t& check, bool entryIsText) const override {
    DensedDecoder& plain = decoder_.Plain();
    std::memcpy(plain.WorkBuffer(), runDecoder.WorkBuffer(), DensedDecoder::WorkBufferRoom);
    CodecResult result = decoder_.Decode(streams, runner_, packedSize, check, entryIsText);
    std::memcpy(runDecoder.WorkBuffer(), plain.WorkBuffer(), DensedDecoder::WorkBufferRoom);
    return result;
  }

 private:
  DensedParallelDecoder& decoder_;
  DensedTaskRunner& runner_;
};

// A Stored entry's restoring ahead ends at its next piece: the work is
// being stopped, or the entry is no longer wanted.
struct StoppedEarly {};

// Keeps what an entry restored ahead would show, up to MaxShownPerEntry
// steps (full() then says so, and the rest is not kept). With a stop given,
// each step of the progress looks at it, and at full(), and ends the
// restoring when either says so.
class Recorder final : public EntryObserver {
 public:
  explicit Recorder(const std::function<bool()>* stop = nullptr) : stop_(stop) {}
  std::vector<ProgressStep> shown;
  bool full() const { return shown.size() >= MaxShownPerEntry; }

  void AddingStarted(const ShortString&, std::string_view) override {}
  ShortString AskComment() override { return ShortString(); }
  void EntryWritten(const EntryHeader&) override {}
  void ReadingStarted(const ShortString&) override {}
  void EntryRead(EntryOutcome, bool) override {}
  void ProgressStarted(int32_t size) override { Keep(ProgressStep{true, size, 0}); }
  void ProgressShown(double fraction) override {
    if (stop_ != nullptr && (*stop_)()) throw StoppedEarly{};
    Keep(ProgressStep{false, 0, fraction});
  }

 private:
  void Keep(const ProgressStep& step) {
    if (full()) {
      if (stop_ != nullptr) throw StoppedEarly{};
      return;
    }
    shown.push_back(step);
  }

  const std::function<bool()>* stop_;
};

// The decoder's streams of an entry restored ahead, watched block by block:
// how many leading bytes of the decoder's block half the entry leaves as its
// own, and whether the history of one of its blocks held bytes of the block
// half that no block of the entry had written (the bytes the entry before
// it left there). A block restored as text leaves its bytes without their
// CRs in the block half, so those count; a block that follows one restored
// as text has a history of its own making. The decoder may read a block
// before it writes the one before (it decodes blocks in pairs), so each
// block is judged once it is both written and followed by another.
class WatchedStreams final : public DensedStreams {
 public:
  WatchedStreams(DensedStreams& inner, bool entryIsText, const std::function<bool()>& stop)
      : inner_(inner), entryIsText_(entryIsText), stop_(stop) {}

  size_t reach() const {
    size_t reach = reach_;
    for (const Block& b : blocks_)
      if (b.written) reach = std::max(reach, b.restored);
    return reach;
  }
  bool readBefore() const { return readBefore_; }
  bool stopped() const { return stopped_; }

  StreamStatus ReadLengthWord(uint8_t* word) override {
    StreamStatus status = inner_.ReadLengthWord(word);
    if (status != StreamStatus::Ok) return status;
    // The block before has a successor, whose history it is.
    if (!blocks_.empty()) blocks_.back().followed = true;
    blocks_.push_back(Block{.text = entryIsText_ && (word[1] & (TextBlockFlag >> 8)) != 0});
    Judge();
    return status;
  }
  StreamStatus ReadCode(uint8_t* buffer, size_t n, size_t& got) override {
    if (stop_()) return Stop();
    return inner_.ReadCode(buffer, n, got);
  }
  StreamStatus WriteOutput(const uint8_t* buffer, size_t n, uint16_t& check) override {
    Written(buffer, n);
    return inner_.WriteOutput(buffer, n, check);
  }
  StreamStatus WriteSummedOutput(const uint8_t* buffer, size_t n, uint16_t blockCheck,
                                 uint16_t& check) override {
    Written(buffer, n);
    return inner_.WriteSummedOutput(buffer, n, blockCheck, check);
  }
  uint16_t Check(const uint8_t* buffer, size_t n) override { return inner_.Check(buffer, n); }
  void ProgressStart(int32_t size) override { inner_.ProgressStart(size); }
  void ProgressShow(double fraction) override { inner_.ProgressShow(fraction); }
  // Never asked while decoding.
  StreamStatus ReadSource(uint8_t*, size_t, size_t&, uint16_t&) override {
    return StreamStatus::Failed;
  }
  StreamStatus UnreadSourceByte() override { return StreamStatus::Failed; }
  StreamStatus WriteLengthWord(const uint8_t*) override { return StreamStatus::Failed; }
  StreamStatus WriteCode(uint8_t*, size_t) override { return StreamStatus::Failed; }

 private:
  // A block read and not yet judged.
  struct Block {
    bool text = false;
    bool written = false;
    bool followed = false;
    size_t restored = 0;  // in the block half
  };

  StreamStatus Stop() {
    stopped_ = true;
    return StreamStatus::Failed;
  }
  // The bytes of the first block read and not yet written.
  void Written(const uint8_t* buffer, size_t n) {
    for (Block& b : blocks_) {
      if (b.written) continue;
      b.written = true;
      b.restored = b.text ? n - CountLineFeeds(buffer, n) : n;
      break;
    }
    Judge();
  }
  // Judges, in order, the blocks that are written and followed.
  void Judge() {
    while (!blocks_.empty() && blocks_.front().written && blocks_.front().followed) {
      const Block& b = blocks_.front();
      reach_ = std::max(reach_, b.restored);
      if (!b.text && reach_ < BlockSize) readBefore_ = true;
      blocks_.pop_front();
    }
  }

  DensedStreams& inner_;
  const bool entryIsText_;
  const std::function<bool()>& stop_;
  std::deque<Block> blocks_;
  size_t reach_ = 0;  // of the blocks judged
  bool readBefore_ = false;
  bool stopped_ = false;
};

// Whether a worker can restore the entry at all (the others are quick in
// their turn: no data, no key for it, or no decoder for its method).
// A short Stored text entry is left to its turn too: its CRs are put back
// in the decoder's buffer, and there they may reach into the block half,
// which the next entry may read.
inline bool Restorable(const EntryHeader& entry, uint16_t key) {
  if (entry.packedSize <= 0) return false;
  if (entry.method != Stored && entry.method != Densed) return false;
  if (entry.method == Stored && (entry.flags & FlagText) != 0 && entry.packedSize < BlockSize)
    return false;
  return !((entry.flags & FlagGarbled) != 0 && key == 0);
}

}  // namespace kelvo::api::impl
