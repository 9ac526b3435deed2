// File identity: the host's device and inode numbers of the entry a name
// reaches, so that two names written differently (relative or full, through
// "..", in another case, through a link) are known to be one file.
#include <sys/stat.h>

#include <string>

#include "platform/dos.h"
#include "platform/host_names.h"

namespace kelvo::dos {

bool IdentifyFile(std::string_view name, FileId& id) {
  if (host::DeviceOf(name) != host::Device::None) return false;
  std::string path;
  if (!host::HostPath(name, path)) return false;
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return false;
  id.device = st.st_dev;
  id.inode = st.st_ino;
  return true;
}

}  // namespace kelvo::dos
