// Aligned, zero-filled allocation of the long-lived buffers.
#include <cstdlib>
#include <cstring>

#include "platform/dos.h"
#include "platform/run_error.h"

namespace kelvo::dos {

uint8_t* AllocAligned(size_t n) {
  constexpr size_t kAlign = 16;
  // Keeps the sum in the rounding below from wrapping round to a small size.
  if (n > SIZE_MAX - kAlign) RunError(RunErrorCode::OutOfMemory);
  // aligned_alloc is given a multiple of the alignment: 17 bytes become 32, and 0 becomes 16 on
  // the next line.
  size_t rounded = (n + kAlign - 1) / kAlign * kAlign;
  if (rounded == 0) rounded = kAlign;
  void* p = std::aligned_alloc(kAlign, rounded);
  if (p == nullptr) RunError(RunErrorCode::OutOfMemory);
  std::memset(p, 0, rounded);
  return static_cast<uint8_t*>(p);
}

void FreeAligned(uint8_t* p) { std::free(p); }

}  // namespace kelvo::dos
