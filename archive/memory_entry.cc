// In-memory Densed entries: the streams move bytes between vectors, sum
// them with BlockCheck and scramble them with GarbleBlock exactly as the
// block I/O routines do for files.
#include "archive/memory_entry.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>

#include "archive/check.h"
#include "archive/garble.h"
#include "densed/text_reduction.h"
#include "platform/run_error.h"

namespace kelvo {
namespace {

// Codes one entry between a caller's byte array and a growing vector, with MemoryStreams taking
// the place of the disk. Both entry calls build the code caches first, choose the engine's
// buffers, run the engine over a fresh stream object and move the collected output into the
// result. The read position only moves on from zero, apart from a one-byte step back, so each
// stream object serves one entry in one direction.
constexpr uint16_t DiskReadError = 100;

class MemoryStreams final : public DensedStreams {
 public:
  MemoryStreams(const uint8_t* input, size_t inputSize, uint16_t key)
      : input_(input), inputSize_(inputSize), key_(key) {}

  size_t ReadSource(uint8_t* buffer, size_t n, uint16_t& check) override {
    size_t got = std::min(n, inputSize_ - position_);
    std::memcpy(buffer, input_ + position_, got);
    position_ += got;
    // The sum is 16 bits wide and wraps: 0xFFF0 plus a block check of 0x0020 gives 0x0010.
    if (got != 0) check = uint16_t(check + BlockCheck(buffer, got));
    return got;
  }
  void UnreadSourceByte() override {
    if (position_ != 0) --position_;
  }
  void WriteLengthWord(const uint8_t* word) override { output.insert(output.end(), word, word + 2); }
  void WriteCode(uint8_t* buffer, size_t n) override {
    // Scrambling happens in the caller's buffer, which no longer holds the plain code afterwards.
    if (key_ != 0) GarbleBlock(buffer, n, key_);
    output.insert(output.end(), buffer, buffer + n);
  }

  void ReadLengthWord(uint8_t* word) override {
    // One byte left fails just as none does, because a length word needs both.
    if (inputSize_ - position_ < 2) RunError(DiskReadError);  // ReadExact
    std::memcpy(word, input_ + position_, 2);
    position_ += 2;
  }
  size_t ReadCode(uint8_t* buffer, size_t n) override {
    size_t got = std::min(n, inputSize_ - position_);
    std::memcpy(buffer, input_ + position_, got);
    position_ += got;
    // GarbleBlock undoes itself under the same key, so reading uses the call that writing does.
    // Only the bytes really read are passed to it.
    if (key_ != 0) GarbleBlock(buffer, got, key_);
    return got;
  }
  void WriteOutput(const uint8_t* buffer, size_t n, uint16_t& check) override {
    if (n != 0) check = uint16_t(check + BlockCheck(buffer, n));
    output.insert(output.end(), buffer, buffer + n);
  }
  // As the file path: the decoder has summed the block while decoding it.
  void WriteSummedOutput(const uint8_t* buffer, size_t n, uint16_t blockCheck,
                         uint16_t& check) override {
    // The caller's sum is taken as given, so blockCheck must be the BlockCheck of exactly these n
    // bytes.
    if (n != 0) check = uint16_t(check + blockCheck);
    output.insert(output.end(), buffer, buffer + n);
  }

  uint16_t Check(const uint8_t* buffer, size_t n) override { return BlockCheck(buffer, n); }
  void ProgressStart(int32_t) override {}
  void ProgressShow(double) override {}

  size_t position() const { return position_; }
  std::vector<uint8_t> output;

 private:
  const uint8_t* input_;
  size_t inputSize_;
  // Never exceeds inputSize_, so the subtraction inputSize_ - position_ cannot wrap round to a
  // huge count.
  size_t position_ = 0;
  uint16_t key_;
};

void BuildCachesOnce() {
  // Threads that arrive during the first build wait in call_once until the caches are complete.
  static std::once_flag once;
  std::call_once(once, BuildCodeCaches);
}

}  // namespace

MemoryBuffers::MemoryBuffers() {
  buffers_.work = static_cast<uint8_t*>(::operator new(WorkBufferRoom, std::align_val_t(16)));
  buffers_.code = static_cast<uint8_t*>(::operator new(CodeBufferRoom, std::align_val_t(16)));
  std::memset(buffers_.work, 0, WorkBufferRoom);
  std::memset(buffers_.code, 0, CodeBufferRoom);
}

// Memory from the aligned operator new must go back through the aligned delete with the same
// alignment, here 16.
MemoryBuffers::~MemoryBuffers() {
  ::operator delete(buffers_.work, std::align_val_t(16));
  ::operator delete(buffers_.code, std::align_val_t(16));
}

EncodedEntry EncodeDensedEntry(const uint8_t* source, size_t size, uint16_t garbleKey,
                               const MemoryBuffers* buffers) {
  BuildCachesOnce();
  std::optional<MemoryBuffers> own;
  // The local pair lives until the function returns, which outlasts the engine's use of it. A
  // caller's pair is overwritten, so calls running at the same time need separate ones.
  if (buffers == nullptr) buffers = &own.emplace();
  const DensedBuffers& b = buffers->buffers();
  MemoryStreams streams(source, size, garbleKey);
  EncodedEntry entry{{}, CheckStart, false};
  // Empty input never reaches the engine: the result has no data, CheckStart as its check value
  // and no text flag.
  if (size == 0) return entry;
  // The first block, read and tested as the entry writer does for a file.
  uint8_t* block = b.work + BlockSize;
  // DensedEncode is told only this block's length, so the bytes must already lie at BlockSize in
  // the work buffer. They are also already in checkValue when the engine starts.
  size_t first = streams.ReadSource(block, BlockSize, entry.checkValue);
  // A block without a line feed (byte 10) is not text, which spares it the IsTextBlock test.
  entry.isText = std::memchr(block, 10, first) != nullptr && IsTextBlock(block, first);
  DensedEncode(streams, b, uint32_t(size), uint16_t(first), entry.checkValue, entry.isText);
  entry.data = std::move(streams.output);
  return entry;
}

DecodedEntry DecodeDensedEntry(const uint8_t* entryData, size_t size, bool entryIsText,
                               uint16_t garbleKey, const MemoryBuffers* buffers) {
  BuildCachesOnce();
  std::optional<MemoryBuffers> own;
  if (buffers == nullptr) buffers = &own.emplace();
  const DensedBuffers& b = buffers->buffers();
  MemoryStreams streams(entryData, size, garbleKey);
  DecodedEntry entry{{}, CheckStart, false};
  entry.damaged = !DensedDecode(streams, b, uint32_t(size), entry.checkValue, entryIsText);
  // Moved out even when damaged is set, so the caller still gets the blocks restored before the
  // damage.
  entry.data = std::move(streams.output);
  return entry;
}

}  // namespace kelvo
