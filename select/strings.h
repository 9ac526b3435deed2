// Small string operations on ShortStrings: filling, padding,
// searching, and the short numeric forms used in names and listings; and
// control characters in names.
// Positions count from 1; 0 means "not found".
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "select/short_string.h"

namespace kelvo {

// n (0 to 255) copies of c.
ShortString Fill(char c, int n);
// s followed by copies of c up to a length of n; s when already that long.
ShortString PadRight(const ShortString& s, char c, int n);
// The 1-based position of the last c in s, 0 when there is none.
int LastPos(char c, const ShortString& s);
// True when s holds c.
inline bool Contains(const ShortString& s, char c) { return LastPos(c, s) != 0; }
// Four upper-case hexadecimal digits, most significant first.
ShortString Hex4(uint16_t w);
// n in decimal in at least two characters ("07", "12", "123").
ShortString TwoDigits(int n);
// The extension of the n-th further volume of a set: 01A, 02A and so on.
ShortString VolumeExtension(int n);

// A control character: a byte below 0x20, or 0x7F.
inline bool IsControlChar(char c) {
  unsigned char byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F;
}
// Whether s holds a control character.
bool HoldsControlChar(std::string_view s);
// s with every control character shown as "?".
std::string ControlCharsShown(std::string_view s);

}  // namespace kelvo
