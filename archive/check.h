// The 16-bit check value of entry data: CheckStart plus a rotate-and-add
// BlockCheck of every block as the method cuts the file.
#pragma once
#include <cstddef>
#include <cstdint>

namespace kelvo {

constexpr uint16_t CheckStart = 0x4038;

// Rotate-and-add check of n bytes (n may be 0, giving 0).
uint16_t BlockCheck(const uint8_t* buffer, size_t n);

// The GarbleKey of a /g password: BlockCheck over its length byte and its
// characters. An empty password gives 1.
uint16_t PasswordKey(const char* password, uint8_t length);

}  // namespace kelvo
