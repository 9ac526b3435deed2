// The bit fields of a block's code written and read one field at a time with
// a 16-bit bit position that is moved on by whole bytes (rebased) to stay
// small: the plain form of the stream, against which the engine's 64-bit
// BitWriter and BitReader are checked.
#pragma once
#include <cstdint>

namespace kelvo::test {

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

// Moves the pointer forward by whole bytes so that bitPos stays below 8.
inline const uint8_t* RebaseBits(const uint8_t* buffer, uint16_t& bitPos) {
  const uint8_t* moved = buffer + (bitPos >> 3);
  bitPos &= 7;
  return moved;
}

inline uint16_t BitsToBytes(uint16_t count) {
  return uint16_t((count >> 3) + ((count & 7) != 0 ? 1 : 0));
}

}  // namespace kelvo::test
