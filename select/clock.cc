// The run's clock: milliseconds since midnight from the host's time of day,
// and the time between two of its readings (kept apart from the elapsed
// time's text, so that a program that only reads the clock needs no texts).
#include "platform/dos.h"
#include "select/elapsed.h"

namespace kelvo {

uint32_t MsOfDay(uint8_t hours, uint8_t minutes, uint8_t seconds, uint8_t hundredths) {
  return ((static_cast<uint32_t>(hours) * 60 + minutes) * 60 + seconds) * 1000 +
         static_cast<uint32_t>(hundredths) * 10;
}

uint32_t ClockMs() {
  dos::TimeOfDay t = dos::GetTime();
  return MsOfDay(t.hours, t.minutes, t.seconds, t.hundredths);
}

int32_t ElapsedMs(uint32_t start, uint32_t now) {
  int64_t d = static_cast<int64_t>(now) - static_cast<int64_t>(start);
  if (d < 0) d += MsPerDay;
  if (d < 0) d = 0;  // a start time beyond one day: nothing sensible to add
  if (d > INT32_MAX) d = INT32_MAX;
  return static_cast<int32_t>(d);
}

int32_t ElapsedSince(uint32_t start) { return ElapsedMs(start, ClockMs()); }

}  // namespace kelvo
