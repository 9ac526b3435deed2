// The 16-bit check value of entry data: CheckStart plus a rotate-and-add
// BlockCheck of every block as the method cuts the file. The decoder sums
// the blocks it restores itself, so the sum lives with the engine.
#pragma once
#include <cstddef>
#include <cstdint>

namespace kelvo {

constexpr uint16_t CheckStart = 0x4038;

// Rotate-and-add check of n bytes (n may be 0, giving 0).
uint16_t BlockCheck(const uint8_t* buffer, size_t n);

}  // namespace kelvo
