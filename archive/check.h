// The check value of entry data (CheckStart and BlockCheck) and the
// GarbleKey of a password, which is a BlockCheck too.
#pragma once
#include <cstddef>
#include <cstdint>

#include "densed/block_check.h"

namespace kelvo {

// The GarbleKey of a /g password: BlockCheck over its length byte and its
// characters. An empty password gives 1.
uint16_t PasswordKey(const char* password, uint8_t length);

}  // namespace kelvo
