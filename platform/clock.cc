// The clock: time of day and date in local time, and the MS-DOS packed
// date/time (2-second steps, years 1980 to 2107).
#include <time.h>

#include <mutex>

#include "platform/dos.h"

namespace kelvo::dos {
namespace {

// 1 January 1980 00:00:00 and 31 December 2107 23:59:58.
constexpr uint32_t kEarliest = (0u << 25) | (1u << 21) | (1u << 16);
constexpr uint32_t kLatest = (127u << 25) | (12u << 21) | (31u << 16) | (23u << 11) | (59u << 5) | 29u;

// The conversions to and from local time read the time zone, which the C
// library guards with a lock of its own that ThreadSanitizer cannot see;
// they are made one at a time under this one too, on whatever thread.
std::mutex& ZoneLock() {
  static auto* lock = new std::mutex;
  return *lock;
}

bool ToLocal(time_t t, struct tm& local) {
  std::lock_guard<std::mutex> hold(ZoneLock());
  return localtime_r(&t, &local) != nullptr;
}

}  // namespace

TimeOfDay GetTime() {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  struct tm local;
  ToLocal(now.tv_sec, local);
  return TimeOfDay{static_cast<uint8_t>(local.tm_hour), static_cast<uint8_t>(local.tm_min),
                   static_cast<uint8_t>(local.tm_sec > 59 ? 59 : local.tm_sec),
                   static_cast<uint8_t>(now.tv_nsec / 10000000)};
}

Date GetDate() {
  time_t now = time(nullptr);
  struct tm local;
  ToLocal(now, local);
  return Date{static_cast<uint16_t>(local.tm_year + 1900), static_cast<uint8_t>(local.tm_mon + 1),
              static_cast<uint8_t>(local.tm_mday), static_cast<uint8_t>(local.tm_wday)};
}

uint32_t PackedNow() { return PackTime(static_cast<int64_t>(time(nullptr))); }

uint32_t PackTime(int64_t unixSeconds) {
  time_t t = static_cast<time_t>(unixSeconds);
  struct tm local;
  if (!ToLocal(t, local)) return unixSeconds < 0 ? kEarliest : kLatest;
  int year = local.tm_year + 1900;
  if (year < 1980) return kEarliest;
  if (year > 2107) return kLatest;
  int seconds = local.tm_sec > 59 ? 59 : local.tm_sec;
  uint32_t date = (static_cast<uint32_t>(year - 1980) << 9) |
                  (static_cast<uint32_t>(local.tm_mon + 1) << 5) |
                  static_cast<uint32_t>(local.tm_mday);
  uint32_t time = (static_cast<uint32_t>(local.tm_hour) << 11) |
                  (static_cast<uint32_t>(local.tm_min) << 5) | static_cast<uint32_t>(seconds / 2);
  return (date << 16) | time;
}

int64_t UnpackTime(uint32_t packed) {
  struct tm local {};
  local.tm_year = static_cast<int>((packed >> 25) & 0x7F) + 80;
  local.tm_mon = static_cast<int>((packed >> 21) & 0x0F) - 1;
  local.tm_mday = static_cast<int>((packed >> 16) & 0x1F);
  local.tm_hour = static_cast<int>((packed >> 11) & 0x1F);
  local.tm_min = static_cast<int>((packed >> 5) & 0x3F);
  local.tm_sec = static_cast<int>(packed & 0x1F) * 2;
  local.tm_isdst = -1;
  // The conversions made are kept (a tree's files often share their
  // times): each one reads the time zone's file again, under the lock that
  // every thread's clock takes too.
  constexpr size_t kKept = 256;
  struct Kept {
    bool known = false;
    uint32_t packed = 0;
    int64_t seconds = 0;
  };
  static Kept kept[kKept];
  Kept& slot = kept[(packed ^ (packed >> 16)) % kKept];
  std::lock_guard<std::mutex> hold(ZoneLock());
  if (slot.known && slot.packed == packed) return slot.seconds;
  const int64_t seconds = static_cast<int64_t>(mktime(&local));
  slot = Kept{true, packed, seconds};
  return seconds;
}

}  // namespace kelvo::dos
