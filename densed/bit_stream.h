// The bit stream of a block's code: fields and Huffman codes packed least
// significant bit first. BitWriter and BitReader keep the bits in a 64-bit
// word, loaded and stored little-endian, so stream bit k is bit k % 8 of
// byte k / 8 on every host.
#pragma once
#include <cstddef>
#include <cstdint>

#include "densed/little_endian.h"

namespace kelvo {

// Writer on a 64-bit accumulator. After Flush at most 7 bits stay pending,
// so up to 56 bits can be put between flushes. Each Flush stores eight
// bytes; the buffer needs 8 bytes of room past the code.
class BitWriter {
 public:
  explicit BitWriter(uint8_t* buffer) : start_(buffer), out_(buffer) {}

  void Put(uint32_t value, unsigned n) {
    acc_ |= uint64_t(value) << count_;
    count_ += n;
  }
  void Flush() {
    StoreLE64(out_, acc_);
    out_ += count_ >> 3;
    acc_ >>= (count_ & ~7u);
    count_ &= 7;
  }
  // Bytes fully written so far (a lower bound of the code size).
  size_t FlushedBytes() const { return size_t(out_ - start_); }
  // Flushes and returns the code size in bytes (the last byte may be partial;
  // its unused high bits are 0).
  size_t Finish() {
    Flush();
    if (count_ != 0) *out_ = uint8_t(acc_);
    return FlushedBytes() + (count_ != 0 ? 1 : 0);
  }

 private:
  uint8_t* start_;
  uint8_t* out_;
  uint64_t acc_ = 0;
  unsigned count_ = 0;
};

// Reader with a plain bit position. Peek gives at least 57 valid bits; it
// loads eight bytes from the current byte, so the buffer needs room past the
// code (the decoder keeps zeroed bytes there).
class BitReader {
 public:
  explicit BitReader(const uint8_t* buffer) : buffer_(buffer) {}

  uint64_t Peek() const {
    return LoadLE64(buffer_ + (pos_ >> 3)) >> (pos_ & 7);
  }
  void Skip(unsigned n) { pos_ += n; }
  uint32_t Get(unsigned n) {
    uint32_t v = uint32_t(Peek() & ((uint64_t(1) << n) - 1));
    pos_ += n;
    return v;
  }
  bool GetBit() { return Get(1) != 0; }
  size_t Position() const { return pos_; }

 private:
  const uint8_t* buffer_;
  size_t pos_ = 0;
};

}  // namespace kelvo
