// The GarbleKey of a password, a BlockCheck of it. The check value of entry
// data itself (CheckStart and BlockCheck) is the engine's
// (densed/block_check.h).
#pragma once
#include <cstdint>

namespace kelvo {

// The GarbleKey of a /g password: BlockCheck over its length byte and its
// characters. An empty password gives 1.
uint16_t PasswordKey(const char* password, uint8_t length);

}  // namespace kelvo
