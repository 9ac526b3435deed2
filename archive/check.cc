// PasswordKey: the BlockCheck of a password's length-prefixed string.
#include "archive/check.h"
#include "densed/block_check.h"

#include <cstring>

namespace kelvo {

uint16_t PasswordKey(const char* password, uint8_t length) {
  uint8_t bytes[256];
  bytes[0] = length;
  std::memcpy(bytes + 1, password, length);
  return BlockCheck(bytes, size_t(length) + 1);
}

}  // namespace kelvo
