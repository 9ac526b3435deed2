// The run's clock: milliseconds since midnight from the host's time of day.
#include "platform/dos.h"
#include "select/elapsed.h"

namespace kelvo {

uint32_t ClockMs() {
  dos::TimeOfDay t = dos::GetTime();
  return ((static_cast<uint32_t>(t.hours) * 60 + t.minutes) * 60 + t.seconds) * 1000 +
         static_cast<uint32_t>(t.hundredths) * 10;
}

int32_t ElapsedSince(uint32_t start) { return ElapsedMs(start, ClockMs()); }

}  // namespace kelvo
