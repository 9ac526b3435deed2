// Decimal forms of numbers as the listings and messages print them: plain,
// right-aligned in a field (wider values are not cut), and fixed-point reals.
#pragma once
#include <cstdint>

#include "select/short_string.h"

namespace kelvo {

// n in decimal, a "-" before negative values.
ShortString DecimalString(int64_t n);
// n in decimal, right-aligned with spaces in a field of width characters.
ShortString DecimalField(int64_t n, int width);
// x with `decimals` digits after the point (rounded to the nearest),
// right-aligned in a field of width characters.
ShortString RealField(double x, int width, int decimals);
// s right-aligned with spaces in a field of width characters.
ShortString RightAlign(const ShortString& s, int width);

}  // namespace kelvo
