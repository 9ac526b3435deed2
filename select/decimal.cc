// Decimal and fixed-point number forms.
#include "select/decimal.h"

#include <cstdio>

#include "select/strings.h"

namespace kelvo {

ShortString DecimalString(int64_t n) {
  // The longest value, -9223372036854775808, takes 20 characters, so 24 hold it together with its
  // terminating zero.
  char buffer[24];
  int len = std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(n));
  return ShortString(std::string_view(buffer, static_cast<size_t>(len)));
}

ShortString RightAlign(const ShortString& s, int width) {
  int len = static_cast<int>(s.size());
  // A zero or negative width also ends here, so Fill is only asked for a positive count.
  if (len >= width) return s;
  return Fill(' ', width - len) + s.view();
}

ShortString DecimalField(int64_t n, int width) { return RightAlign(DecimalString(n), width); }

ShortString RealField(double x, int width, int decimals) {
  char buffer[400];  // room for any double in %f form
  if (decimals < 0) decimals = 0;
  // The cap bounds the longest form to a sign, 309 digits, a point and 20 decimals: 331
  // characters, within the buffer.
  if (decimals > 20) decimals = 20;
  int len = std::snprintf(buffer, sizeof buffer, "%.*f", decimals, x);
  if (len < 0) len = 0;
  if (len >= static_cast<int>(sizeof buffer)) len = sizeof buffer - 1;
  return RightAlign(ShortString(std::string_view(buffer, static_cast<size_t>(len))), width);
}

}  // namespace kelvo
