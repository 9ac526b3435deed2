// The text of a run's elapsed time.
#include "select/elapsed.h"

#include "editions/select_texts.h"
#include "select/decimal.h"

namespace kelvo {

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
  // With one decimal 9.97 would become 10.0, four characters wide, so values from 9.5 on drop it.
  // For 5400000 ms, h is 1, m is 30 and value is 1.5, printed with the hours unit.
  return RealField(value, 3, value < 9.5 ? 1 : 0) + unit;
}

}  // namespace kelvo
