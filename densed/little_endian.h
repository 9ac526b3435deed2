// Little-endian loads and stores of 64-bit words at any address. The code's
// bit stream and the engine's word-at-a-time byte scans take the first byte
// in memory as the lowest one; on a big-endian host the bytes are swapped,
// so every host reads and writes the same bytes.
#pragma once
#include <bit>
#include <cstdint>
#include <cstring>

namespace kelvo {

static_assert(std::endian::native == std::endian::little ||
                  std::endian::native == std::endian::big,
              "hosts of mixed byte order are not supported");

__attribute__((always_inline)) inline uint64_t LoadLE64(const void* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  return v;
}

__attribute__((always_inline)) inline void StoreLE64(void* p, uint64_t v) {
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  std::memcpy(p, &v, 8);
}

}  // namespace kelvo
