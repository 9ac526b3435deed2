// The code page 866 case tables and the case operations built on them.
// Latin and Cyrillic letters change case; every other code, 0xF0 (Ё) and
// 0xF1 (ё) included, stays as it is.
#pragma once
#include <array>
#include <cstdint>

#include "select/short_string.h"

namespace kelvo {

extern const std::array<uint8_t, 256> UpperTable;
extern const std::array<uint8_t, 256> LowerTable;

inline char LowerChar(char c) { return static_cast<char>(LowerTable[static_cast<uint8_t>(c)]); }

// Replaces every character of s by its upper-case form, in place.
void UpperString(ShortString& s);

}  // namespace kelvo
