// The clock and the MS-DOS packed date/time in local time.
#include <time.h>

#include "platform/dos.h"
#include "scratch.h"

namespace kelvo::dos {
namespace {

int64_t Local(int year, int month, int day, int hour, int minute, int second) {
  struct tm t {};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  t.tm_isdst = -1;
  return mktime(&t);
}

uint32_t Packed(int year, int month, int day, int hour, int minute, int second) {
  return (static_cast<uint32_t>(year - 1980) << 25) | (static_cast<uint32_t>(month) << 21) |
         (static_cast<uint32_t>(day) << 16) | (static_cast<uint32_t>(hour) << 11) |
         (static_cast<uint32_t>(minute) << 5) | static_cast<uint32_t>(second / 2);
}

TEST(Clock, PackedTimeRoundTrips) {
  struct Case {
    int year, month, day, hour, minute, second;
  } cases[] = {
      {1980, 1, 1, 0, 0, 0},   {1993, 1, 5, 13, 45, 30}, {2000, 2, 29, 23, 59, 58},
      {2024, 7, 14, 6, 7, 8},  {2107, 12, 31, 23, 59, 58},
  };
  for (const Case& c : cases) {
    int64_t unix = Local(c.year, c.month, c.day, c.hour, c.minute, c.second);
    uint32_t packed = PackTime(unix);
    EXPECT_EQ(packed, Packed(c.year, c.month, c.day, c.hour, c.minute, c.second)) << c.year;
    EXPECT_EQ(UnpackTime(packed), unix) << c.year;
  }
}

// Conversions are kept by packed time: times asked again, and times that
// are kept in one place, each still give their own moment.
TEST(Clock, UnpackingAgainGivesTheSameMoment) {
  const uint32_t first = Packed(1999, 5, 6, 7, 8, 10);
  // Another time kept in the same place (the place is the packed time with
  // its date folded onto its time of day, of 256).
  uint32_t second = first + 256;
  while (((second ^ (second >> 16)) % 256) != ((first ^ (first >> 16)) % 256)) ++second;
  const uint32_t times[] = {first, first, second, first, second, second};
  for (uint32_t packed : times) {
    struct tm t {};
    t.tm_year = int((packed >> 25) & 0x7F) + 80;
    t.tm_mon = int((packed >> 21) & 0x0F) - 1;
    t.tm_mday = int((packed >> 16) & 0x1F);
    t.tm_hour = int((packed >> 11) & 0x1F);
    t.tm_min = int((packed >> 5) & 0x3F);
    t.tm_sec = int(packed & 0x1F) * 2;
    t.tm_isdst = -1;
    EXPECT_EQ(UnpackTime(packed), int64_t(mktime(&t))) << std::hex << packed;
  }
}

TEST(Clock, OddSecondsRoundDownToTwoSecondSteps) {
  int64_t unix = Local(2010, 3, 4, 5, 6, 7);
  EXPECT_EQ(PackTime(unix), Packed(2010, 3, 4, 5, 6, 6));
  EXPECT_EQ(UnpackTime(PackTime(unix)), unix - 1);
}

TEST(Clock, TimesOutsideTheRangeAreClamped) {
  uint32_t earliest = Packed(1980, 1, 1, 0, 0, 0);
  uint32_t latest = Packed(2107, 12, 31, 23, 59, 58);
  EXPECT_EQ(earliest, 0x00210000u);
  EXPECT_EQ(latest, 0xFF9FBF7Du);
  EXPECT_EQ(PackTime(0), earliest);
  EXPECT_EQ(PackTime(-1000000000), earliest);
  EXPECT_EQ(PackTime(Local(1979, 12, 31, 23, 59, 59)), earliest);
  EXPECT_EQ(PackTime(Local(2108, 1, 1, 0, 0, 0)), latest);
  EXPECT_EQ(PackTime(Local(2200, 6, 1, 12, 0, 0)), latest);
}

TEST(Clock, TimeOfDayAndDateAreLocalNow) {
  time_t before = time(nullptr);
  TimeOfDay t = GetTime();
  Date d = GetDate();
  struct tm local;
  localtime_r(&before, &local);
  EXPECT_EQ(d.year, local.tm_year + 1900);
  EXPECT_EQ(d.month, local.tm_mon + 1);
  EXPECT_EQ(d.day, local.tm_mday);
  EXPECT_EQ(d.dayOfWeek, local.tm_wday);
  EXPECT_EQ(t.hours, local.tm_hour);
  EXPECT_LT(t.minutes, 60);
  EXPECT_LT(t.seconds, 60);
  EXPECT_LT(t.hundredths, 100);
}

// The packed moment is the moment the clock gives, date and time of one
// reading (an archive header's creation date).
TEST(Clock, PackedNowIsTheMomentOfOneReading) {
  const uint32_t before = PackTime(time(nullptr));
  const uint32_t now = PackedNow();
  const uint32_t after = PackTime(time(nullptr));
  EXPECT_LE(before, now);
  EXPECT_LE(now, after);
}

}  // namespace
}  // namespace kelvo::dos
