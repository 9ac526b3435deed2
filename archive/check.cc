// BlockCheck: s := rotl1(s + b) over the block, then plus the length.
#include "archive/check.h"

#include <cstring>

#include "densed/rotate_sum.h"

namespace kelvo {

uint16_t BlockCheck(const uint8_t* buffer, size_t n) {
  return static_cast<uint16_t>(RotateSum(0, buffer, buffer + n) + n);
}

uint16_t PasswordKey(const char* password, uint8_t length) {
  uint8_t bytes[256];
  bytes[0] = length;
  std::memcpy(bytes + 1, password, length);
  return BlockCheck(bytes, size_t(length) + 1);
}

}  // namespace kelvo
