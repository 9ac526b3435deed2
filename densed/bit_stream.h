// The bit stream of a block's code: fields and Huffman codes packed least
// significant bit first. Two forms live here: the plain 16-bit-position
// operations (PutBits, GetBits, GetBit, RebaseBits, BitsToBytes) and the
// 64-bit BitWriter and BitReader that the block encoder and decoder use in
// their hot loops. Both give the same bits and the same code size.
#pragma once
#include <cstddef>
#include <cstdint>
#include <bit>
#include <cstring>

namespace kelvo {

static_assert(std::endian::native == std::endian::little,
              "the wide bit reader and writer assume a little-endian host");

constexpr uint16_t BitPosLimit = 0x3FFF;

// Writes the low n bits of value (n 0..16) at buffer + bitPos bits. Bytes
// b+1 and b+2 are replaced, so every bit above the field becomes 0.
inline void PutBits(uint8_t* buffer, uint16_t& bitPos, uint16_t value, unsigned n) {
  uint8_t* b = buffer + (bitPos >> 3);
  uint32_t v = uint32_t(value) << (bitPos & 7);
  b[0] = uint8_t(b[0] | (v & 0xFF));
  b[1] = uint8_t(v >> 8);
  b[2] = uint8_t(v >> 16);
  bitPos = uint16_t(bitPos + n);
}

// The next n bits (n 0..16), first stream bit in bit 0. Reads three bytes.
inline uint16_t GetBits(const uint8_t* buffer, uint16_t& bitPos, unsigned n) {
  const uint8_t* b = buffer + (bitPos >> 3);
  uint32_t v = uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16);
  v >>= (bitPos & 7);
  bitPos = uint16_t(bitPos + n);
  return uint16_t(v & ((1u << n) - 1));
}

inline bool GetBit(const uint8_t* buffer, uint16_t& bitPos) {
  bool bit = (buffer[bitPos >> 3] >> (bitPos & 7)) & 1;
  ++bitPos;
  return bit;
}

// Moves the pointer forward by whole bytes so that bitPos stays below 8.
inline const uint8_t* RebaseBits(const uint8_t* buffer, uint16_t& bitPos) {
  const uint8_t* moved = buffer + (bitPos >> 3);
  bitPos &= 7;
  return moved;
}

inline uint16_t BitsToBytes(uint16_t count) {
  return uint16_t((count >> 3) + ((count & 7) != 0 ? 1 : 0));
}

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
    std::memcpy(out_, &acc_, 8);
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
    uint64_t v;
    std::memcpy(&v, buffer_ + (pos_ >> 3), 8);
    return v >> (pos_ & 7);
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
