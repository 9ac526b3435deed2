// Filling, padding and searching ShortStrings; hexadecimal and
// two-digit forms; control characters.
#include "select/strings.h"

#include <algorithm>
#include <cstring>

#include "select/decimal.h"

namespace kelvo {
namespace {
constexpr char HexDigits[] = "0123456789ABCDEF";

// Clamping while n is still signed turns a negative count into 0, not a huge size_t, and 300 into
// 255, the size of the character array.
int ClampLength(int n) { return std::clamp(n, 0, static_cast<int>(ShortString::Capacity)); }
}  // namespace

ShortString Fill(char c, int n) {
  ShortString s;
  n = ClampLength(n);
  std::memset(s.data(), c, static_cast<size_t>(n));
  s.SetLength(static_cast<size_t>(n));
  return s;
}

ShortString PadRight(const ShortString& s, char c, int n) {
  n = ClampLength(n);
  // This return also keeps the unsigned subtraction below from wrapping.
  if (static_cast<int>(s.size()) >= n) return s;
  ShortString r = s;
  std::memset(r.data() + s.size(), c, static_cast<size_t>(n) - s.size());
  r.SetLength(static_cast<size_t>(n));
  return r;
}

int LastPos(char c, const ShortString& s) {
  // i is the 1-based position itself, so the unsigned counter stops at 0 without wrapping; "A\B\C"
  // gives 4 for a backslash.
  for (size_t i = s.size(); i > 0; --i)
    if (s[i - 1] == c) return static_cast<int>(i);
  return 0;
}

ShortString Hex4(uint16_t w) {
  char d[4] = {HexDigits[(w >> 12) & 15], HexDigits[(w >> 8) & 15], HexDigits[(w >> 4) & 15],
               HexDigits[w & 15]};
  // d has no terminating zero, so its length must be given; 0x1AF becomes "01AF".
  return ShortString(std::string_view(d, 4));
}

ShortString TwoDigits(int n) {
  ShortString s = DecimalString(n);
  if (s.size() < 2) return ShortString("0") + s.view();
  return s;
}

// From 100 on the result has four characters, such as "100A".
ShortString VolumeExtension(int n) { return TwoDigits(n) + 'A'; }

bool HoldsControlChar(std::string_view s) { return std::any_of(s.begin(), s.end(), IsControlChar); }

std::string ControlCharsShown(std::string_view s) {
  std::string shown(s);
  // Replacing byte for byte keeps the length; bytes from 0x80 up stay.
  std::replace_if(shown.begin(), shown.end(), IsControlChar, '?');
  return shown;
}

}  // namespace kelvo
