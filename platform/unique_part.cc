// Parts of file names that two runs never pick alike: the process, the
// moment and a count mixed into 32 bits.
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/host_files.h"
#include "platform/host_names.h"

namespace kelvo::dos::host {
namespace {

// A 64-bit mix (splitmix64's finaliser): nearby inputs give unrelated results.
uint64_t Mix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

}  // namespace

std::string UniquePart() {
  static std::atomic<uint64_t> count{0};
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  uint64_t seed = Mix(uint64_t(getpid()) << 32 ^ uint64_t(now.tv_nsec) ^
                      uint64_t(now.tv_sec) << 20 ^ Mix(count.fetch_add(1)));
  static const char digits[] = "0123456789ABCDEF";
  std::string part(8, '0');
  for (int i = 7; i >= 0; --i, seed >>= 4) part[size_t(i)] = digits[seed & 15];
  return part;
}

std::string WithPartBeforeExtension(std::string_view name, std::string_view part) {
  size_t leaf = 0;
  for (size_t i = 0; i < name.size(); ++i)
    if (IsSeparator(name[i]) || name[i] == ':') leaf = i + 1;
  size_t dot = name.rfind('.');
  size_t cut = dot != std::string_view::npos && dot >= leaf ? dot : name.size();
  std::string result(name.substr(0, cut));
  result += part;
  result += name.substr(cut);
  return result;
}

}  // namespace kelvo::dos::host
