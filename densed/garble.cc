// GarbleBlock. The key pattern repeats every 16 words (32 bytes), so it is
// laid out once and XORed onto the block eight bytes at a time.
#include "densed/garble.h"

#include <cstring>

namespace kelvo {

void GarbleBlock(uint8_t* buffer, size_t n, uint16_t key) {
  if (key == 0) return;  // XOR with a zero key changes nothing
  uint8_t pattern[32];
  uint32_t k = key;
  for (int i = 0; i < 16; ++i) {
    pattern[2 * i] = static_cast<uint8_t>(k);
    pattern[2 * i + 1] = static_cast<uint8_t>(k >> 8);
    k = ((k << 1) | (k >> 15)) & 0xFFFF;
  }
  uint64_t lanes[4];
  std::memcpy(lanes, pattern, 32);

  size_t words = n / 2;
  size_t even = words * 2;
  size_t i = 0;
  for (; i + 32 <= even; i += 32) {
    uint64_t v[4];
    std::memcpy(v, buffer + i, 32);
    v[0] ^= lanes[0];
    v[1] ^= lanes[1];
    v[2] ^= lanes[2];
    v[3] ^= lanes[3];
    std::memcpy(buffer + i, v, 32);
  }
  for (size_t j = 0; i < even; ++i, ++j) buffer[i] ^= pattern[j];
}

}  // namespace kelvo
