// In-memory Densed entries: the streams move bytes between vectors, sum
// them with BlockCheck and scramble them with GarbleBlock exactly as the
// block I/O routines do for files.
#include "densed/memory_entry.h"

#include <algorithm>
#include <cstring>

#include "densed/block_check.h"
#include "densed/garble.h"
#include "densed/text_reduction.h"

namespace kelvo {
namespace {

// One object serves one run in one direction: encoding uses the source reads and code writes,
// decoding the code reads and output writes. Both directions share a single read position over the
// caller's bytes and append to one growing output vector, which the entry functions move out once
// the codec returns. Running check values stay with the caller and are passed in by reference.
class MemoryStreams final : public DensedStreams {
 public:
  MemoryStreams(const uint8_t* input, size_t inputSize, uint16_t key)
      : input_(input), inputSize_(inputSize), key_(key) {}

  StreamStatus ReadSource(uint8_t* buffer, size_t n, size_t& got, uint16_t& check) override {
    // Gives what is left when less than n remains, and 0 with Ok at the end: with 100 bytes left
    // and n = 4096, got is 100.
    got = std::min(n, inputSize_ - position_);
    std::memcpy(buffer, input_ + position_, got);
    position_ += got;
    // The sum wraps at 16 bits: 0xFFF0 plus a block check of 0x20 gives 0x0010.
    if (got != 0) check = uint16_t(check + BlockCheck(buffer, got));
    return StreamStatus::Ok;
  }
  StreamStatus UnreadSourceByte() override {
    if (position_ == 0) return StreamStatus::Failed;
    // Only the position moves back; a check value that already includes the byte is left as it is.
    --position_;
    return StreamStatus::Ok;
  }
  StreamStatus WriteLengthWord(const uint8_t* word) override {
    output.insert(output.end(), word, word + 2);
    return StreamStatus::Ok;
  }
  StreamStatus WriteCode(uint8_t* buffer, size_t n) override {
    // Scrambles in place, so the caller's buffer no longer holds the plain code afterwards. The
    // length word is written unscrambled.
    if (key_ != 0) GarbleBlock(buffer, n, key_);
    output.insert(output.end(), buffer, buffer + n);
    return StreamStatus::Ok;
  }

  StreamStatus ReadLengthWord(uint8_t* word) override {
    // As ReadExact: two bytes or a failure.
    if (inputSize_ - position_ < 2) return StreamStatus::Failed;
    std::memcpy(word, input_ + position_, 2);
    position_ += 2;
    return StreamStatus::Ok;
  }
  StreamStatus ReadCode(uint8_t* buffer, size_t n, size_t& got) override {
    got = std::min(n, inputSize_ - position_);
    std::memcpy(buffer, input_ + position_, got);
    position_ += got;
    // Only the got bytes are unscrambled, with the same call and key that WriteCode uses.
    if (key_ != 0) GarbleBlock(buffer, got, key_);
    return StreamStatus::Ok;
  }
  StreamStatus WriteOutput(const uint8_t* buffer, size_t n, uint16_t& check) override {
    if (n != 0) check = uint16_t(check + BlockCheck(buffer, n));
    output.insert(output.end(), buffer, buffer + n);
    return StreamStatus::Ok;
  }
  // As the file path: the decoder has summed the block while decoding it.
  StreamStatus WriteSummedOutput(const uint8_t* buffer, size_t n, uint16_t blockCheck,
                                 uint16_t& check) override {
    if (n != 0) check = uint16_t(check + blockCheck);
    output.insert(output.end(), buffer, buffer + n);
    return StreamStatus::Ok;
  }

  uint16_t Check(const uint8_t* buffer, size_t n) override { return BlockCheck(buffer, n); }
  void ProgressStart(int32_t) override {}
  void ProgressShow(double) override {}

  std::vector<uint8_t> output;

 private:
  const uint8_t* input_;
  size_t inputSize_;
  // Stays at or below inputSize_, which keeps the unsigned subtractions in the reads from
  // wrapping.
  size_t position_ = 0;
  uint16_t key_;
};

}  // namespace

EncodedEntry EncodeDensedEntry(DensedEncoder& encoder, const uint8_t* source, size_t size,
                               uint16_t garbleKey) {
  MemoryStreams streams(source, size, garbleKey);
  EncodedEntry entry{{}, CheckStart, false, CodecResult::Done};
  // An empty source never reaches the encoder: no data, the check at CheckStart, not text, Done.
  if (size == 0) return entry;
  // The first block, read and tested as the entry writer does for a file.
  uint8_t* block = encoder.BlockHalf();
  size_t first = 0;
  // Fills the encoder's own buffer and advances the stream, so later reads continue behind this
  // block, whose check is already in checkValue when Encode starts.
  streams.ReadSource(block, BlockSize, first, entry.checkValue);
  entry.isText = IsTextFile(block, first);
  uint32_t packed = 0;
  entry.result = encoder.Encode(streams, uint32_t(size), uint16_t(first), entry.checkValue,
                                entry.isText, packed);
  entry.data = std::move(streams.output);
  return entry;
}

EncodedEntry EncodeDensedEntry(const uint8_t* source, size_t size, uint16_t garbleKey) {
  DensedEncoder encoder;
  return EncodeDensedEntry(encoder, source, size, garbleKey);
}

DecodedEntry DecodeDensedEntry(DensedDecoder& decoder, const uint8_t* entryData, size_t size,
                               bool entryIsText, uint16_t garbleKey) {
  MemoryStreams streams(entryData, size, garbleKey);
  DecodedEntry entry{{}, CheckStart, CodecResult::Done};
  entry.result = decoder.Decode(streams, uint32_t(size), entry.checkValue, entryIsText);
  // Moved whatever the result, so bytes written before a failure are kept.
  entry.data = std::move(streams.output);
  return entry;
}

DecodedEntry DecodeDensedEntry(const uint8_t* entryData, size_t size, bool entryIsText,
                               uint16_t garbleKey) {
  DensedDecoder decoder;
  return DecodeDensedEntry(decoder, entryData, size, entryIsText, garbleKey);
}

}  // namespace kelvo
