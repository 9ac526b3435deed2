// Execute permission for the self-extracting archives the archiver writes, so
// that they can be run at once like the program files they are on DOS.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "platform/dos.h"

namespace kelvo::dos {
namespace {

// The process's umask. Linux shows it in /proc/self/status; reading it any
// other way means setting it, which changes it for a moment for every thread
// of the process (one making a file then would make it with no mask), so
// that is done only where the status has no such line.
mode_t Umask() {
  if (FILE* status = std::fopen("/proc/self/status", "re")) {
    char line[256];
    unsigned mask = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, status) != nullptr)
      found = std::sscanf(line, "Umask: %o", &mask) == 1;
    std::fclose(status);
    if (found) return mode_t(mask & 0777);
  }
  mode_t mask = umask(0);
  umask(mask);
  return mask;
}

}  // namespace

bool MakeRunnable(Handle h) {
  struct stat st;
  if (fstat(h, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  mode_t mode = (st.st_mode & 07777) | (0555 & ~Umask());
  return fchmod(h, mode) == 0;
}

}  // namespace kelvo::dos
