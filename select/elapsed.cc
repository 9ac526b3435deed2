// The elapsed time of a run and its text.
#include "select/elapsed.h"

#include "editions/select_texts.h"
#include "select/decimal.h"

namespace kelvo {

int32_t ElapsedMs(uint32_t start, uint32_t now) {
  int64_t d = static_cast<int64_t>(now) - static_cast<int64_t>(start);
  if (d < 0) d += MsPerDay;
  if (d < 0) d = 0;  // a start time beyond one day: nothing sensible to add
  if (d > INT32_MAX) d = INT32_MAX;
  return static_cast<int32_t>(d);
}

ShortString FormatElapsed(int32_t ms) {
  int32_t h = ms / 3600000;
  int32_t r = ms % 3600000;
  int32_t m = r / 60000;
  double s = (r % 60000) / 1000.0;
  double value;
  const char* unit;
  if (h > 0) {
    value = h + m / 60.0 + s / 3600.0;
    unit = SelectText.elapsedHours;
  } else if (m > 0) {
    value = m + s / 60.0;
    unit = SelectText.elapsedMinutes;
  } else if (s > 0.06) {
    value = s;
    unit = SelectText.elapsedSeconds;
  } else {
    return ShortString(SelectText.elapsedShortest);
  }
  return RealField(value, 3, value < 9.5 ? 1 : 0) + unit;
}

}  // namespace kelvo
