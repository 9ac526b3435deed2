// BlockCheck: s := rotl1(s + b) over the block, then plus the length.
#include "densed/block_check.h"

#include "densed/rotate_sum_wide.h"

namespace kelvo {

uint16_t BlockCheck(const uint8_t* buffer, size_t n) {
  return static_cast<uint16_t>(RotateSumLong(0, buffer, buffer + n) + n);
}

}  // namespace kelvo
