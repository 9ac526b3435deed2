// The clock of the run and the text of its elapsed time: milliseconds since
// midnight, the difference from a start time, and the short form printed
// after "Time of work: ".
#pragma once
#include <cstdint>

#include "select/short_string.h"

namespace kelvo {

constexpr int32_t MsPerDay = 86400000;

// Milliseconds since midnight of a time of day given to hundredths.
uint32_t MsOfDay(uint8_t hours, uint8_t minutes, uint8_t seconds, uint8_t hundredths);
// Milliseconds since midnight, from the host's time of day.
uint32_t ClockMs();
// now - start; a negative difference means the run passed midnight, so a
// day is added.
int32_t ElapsedMs(uint32_t start, uint32_t now);
// ElapsedMs(start, ClockMs()).
int32_t ElapsedSince(uint32_t start);
// The elapsed time as hours, minutes or seconds: the value right-aligned in
// 3 characters, one decimal below 9.5 and none from 9.5 on, then the unit;
// "0.1 sec." for 60 ms and less.
ShortString FormatElapsed(int32_t ms);

}  // namespace kelvo
