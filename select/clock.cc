// The run's clock: milliseconds since midnight from the host's time of day.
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

int32_t ElapsedSince(uint32_t start) { return ElapsedMs(start, ClockMs()); }

}  // namespace kelvo
