// The block decoder's match copy: length bytes from distance back, as if
// byte by byte, in word-wide steps where the distance allows.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kelvo {

// Copies length bytes from `from` (distance back) to out, byte by byte in
// effect, in word-wide steps where the distance allows; never writes past
// out + length.
inline void CopyMatchExact(uint8_t* out, const uint8_t* from, size_t distance, size_t length) {
  if (distance >= 8) {
    if (length <= 8) {
      // Source and destination do not overlap here.
      if (length >= 4) {
        uint32_t head, tail;
        std::memcpy(&head, from, 4);
        std::memcpy(&tail, from + length - 4, 4);
        std::memcpy(out, &head, 4);
        std::memcpy(out + length - 4, &tail, 4);
      } else {
        out[0] = from[0];
        out[1] = from[1];
        out[2] = from[2];
      }
      return;
    }
    size_t k = 0;
    for (; k + 8 <= length; k += 8) std::memcpy(out + k, from + k, 8);
    std::memcpy(out + length - 8, from + length - 8, 8);
    return;
  }
  if (distance == 1) {
    std::memset(out, *from, length);
    return;
  }
  // A short period: lay down the first eight bytes one at a time, then copy
  // whole words from a whole number of periods back (at least eight bytes).
  if (length <= 16) {
    for (size_t k = 0; k < length; ++k) out[k] = from[k];
    return;
  }
  // The smallest whole number of periods of eight bytes or more.
  static constexpr uint8_t PeriodsStep[8] = {0, 8, 8, 9, 8, 10, 12, 14};
  for (size_t k = 0; k < 8; ++k) out[k] = from[k];
  size_t step = PeriodsStep[distance];
  size_t k = 8;
  for (; k + 8 <= length; k += 8) std::memcpy(out + k, out + k - step, 8);
  for (; k < length; ++k) out[k] = out[k - step];
}

// Copies length bytes from `from`, 8 or more bytes back, to out in 16-byte
// steps of two words, up to 15 bytes past out + length. Each 8-byte word is
// read after the words before it were written, so a period of 8 to 15
// bytes repeats as it should.
inline void CopyMatchInWords(uint8_t* out, const uint8_t* from, size_t length) {
  uint64_t a, b;
  size_t k = 0;
  do {
    std::memcpy(&a, from + k, 8);
    std::memcpy(out + k, &a, 8);
    std::memcpy(&b, from + k + 8, 8);
    std::memcpy(out + k + 8, &b, 8);
    k += 16;
  } while (k < length);
}

// Copies length bytes from out - distance to out, byte by byte in effect:
// a source byte may be one this copy has just written. Unless Wide, never
// writes past out + length; Wide copies of distances of eight and more go
// in whole 16-byte steps, up to WideCopyRoom - 1 bytes past it.
template <bool Wide>
inline void CopyMatch(uint8_t* out, size_t distance, size_t length) {
  const uint8_t* from = out - distance;
  if (Wide && distance >= 16) {
    // Sixteen bytes at a time: a step never reads bytes it writes. The
    // first two steps are taken whatever the length: most matches are
    // shorter than 32 bytes, and a test of the length costs more.
    std::memcpy(out, from, 16);
    std::memcpy(out + 16, from + 16, 16);
    for (size_t k = 32; k < length; k += 16) std::memcpy(out + k, from + k, 16);
    return;
  }
  if (Wide && distance >= 8) {
    CopyMatchInWords(out, from, length);
    return;
  }
  CopyMatchExact(out, from, distance, length);
}

}  // namespace kelvo
