// How many threads the run's work may use: KELVO_THREADS, else the cores
// of the process's affinity mask.
#include <sched.h>

#include <cstdlib>
#include <string_view>

#include "platform/dos.h"

namespace kelvo::dos {
namespace {

// The value of KELVO_THREADS when it is a whole number from 1 to
// MaxWorkThreads, else 0.
int ThreadsAsked() {
  const char* value = std::getenv("KELVO_THREADS");
  if (value == nullptr) return 0;
  std::string_view text(value);
  if (text.empty() || text.size() > 3) return 0;
  int n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  return n >= 1 && n <= MaxWorkThreads ? n : 0;
}

int UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  int n = CPU_COUNT(&set);
  if (n < 1) return 1;
  return n > MaxWorkThreads ? MaxWorkThreads : n;
}

}  // namespace

int WorkThreads() {
  int asked = ThreadsAsked();
  return asked != 0 ? asked : UsableCores();
}

}  // namespace kelvo::dos
