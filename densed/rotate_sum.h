// The rotate-and-add sum behind the check value: s := rotl1(s + b) for every
// byte, in 16 bits. One serial chain of an add and a rotate per byte; the
// decoder carries it on beside its own work, BlockCheck runs it over a block.
#pragma once
#include <bit>
#include <cstdint>

namespace kelvo {

// The sum carried on from s over [p, end).
inline uint16_t RotateSum(uint16_t s, const uint8_t* p, const uint8_t* end) {
  while (end - p >= 4) {
    s = std::rotl(uint16_t(s + p[0]), 1);
    s = std::rotl(uint16_t(s + p[1]), 1);
    s = std::rotl(uint16_t(s + p[2]), 1);
    s = std::rotl(uint16_t(s + p[3]), 1);
    p += 4;
  }
  while (p < end) s = std::rotl(uint16_t(s + *p++), 1);
  return s;
}

}  // namespace kelvo
