// Execute permission for the self-extracting archives the archiver writes, so
// that they can be run at once like the program files they are on DOS.
#include <sys/stat.h>

#include "platform/dos.h"

namespace kelvo::dos {

bool MakeRunnable(Handle h) {
  // umask can only be read by setting it; the run has one thread.
  mode_t mask = umask(0);
  umask(mask);
  struct stat st;
  if (fstat(h, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  mode_t mode = (st.st_mode & 07777) | (0555 & ~mask);
  return fchmod(h, mode) == 0;
}

}  // namespace kelvo::dos
