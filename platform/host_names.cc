// Program names to host paths: drive and separators, case-insensitive
// lookup of each component, and the DOS view of a host entry.
#include "platform/host_names.h"

#include <sys/stat.h>

#include <utility>
#include <vector>

#include "platform/cp866.h"
#include "platform/dir_listing.h"
#include "platform/dos.h"

namespace kelvo::dos::host {

// The whole name is compared, so CON.TXT or C:CON is no device here and goes on as an ordinary
// file name.
Device DeviceOf(std::string_view name) {
  std::string upper = Cp866UpperString(name);
  if (upper == "CON") return Device::Console;
  if (upper == "NUL") return Device::Null;
  return Device::None;
}

std::string JoinPath(const std::string& dir, const std::string& leaf) {
  // A leading "." is dropped here: .\ARC.KLV becomes ARC.KLV, not ./ARC.KLV.
  if (dir.empty() || dir == ".") return leaf;
  if (dir.back() == '/') return dir + leaf;
  return dir + "/" + leaf;
}

bool FindInDir(const std::string& dir, std::string_view name, std::string& hostName) {
  std::string exact = Cp866ToUtf8(name);
  struct stat st;
  // lstat looks at the entry itself, so a link that leads nowhere still counts as found. The
  // directory is listed only when this exact lookup fails.
  if (lstat(JoinPath(dir, exact).c_str(), &st) == 0) {
    hostName = exact;
    return true;
  }
  std::vector<std::string> names = HostNamesOf(dir, Cp866UpperString(name));
  if (names.empty()) return false;
  hostName = std::move(names.front());
  return true;
}

bool HostPath(std::string_view name, std::string& path) {
  if (name.empty() || name.find('\0') != std::string_view::npos) return false;
  size_t i = 0;
  if (name.size() >= 2 && name[1] == ':') {
    if (Cp866Upper(static_cast<uint8_t>(name[0])) != 'C') return false;
    i = 2;
  }
  path.clear();
  // The separator after the drive decides: C:\SUB starts at the root, while C:SUB starts in the
  // working directory.
  if (i < name.size() && IsSeparator(name[i])) path = "/";
  while (i < name.size()) {
    while (i < name.size() && IsSeparator(name[i])) ++i;
    size_t start = i;
    while (i < name.size() && !IsSeparator(name[i])) ++i;
    if (i == start) break;
    std::string_view component = name.substr(start, i - start);
    std::string leaf;
    // The dot names skip the lookup and are passed on for the host to resolve. A missing component
    // does not end the walk: the path is still built to the end, so a file about to be created
    // gets one too.
    if (component == "." || component == ".." ||
        !FindInDir(path.empty() ? std::string(".") : path, component, leaf))
      leaf = Cp866ToUtf8(component);
    path = JoinPath(path, leaf);
  }
  if (path.empty()) path = ".";
  if (IsSeparator(name.back()) && path.back() != '/') path += '/';
  return true;
}

bool Inspect(const std::string& path, const std::string& leaf, EntryInfo& info) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return false;
  info = EntryInfo{};
  bool link = S_ISLNK(st.st_mode);
  bool dangling = false;
  // From here `st` describes what the link leads to; for a dangling link it stays the link's own,
  // which is why the size and the write permission are not taken from it below.
  if (link) {
    struct stat target;
    if (stat(path.c_str(), &target) == 0)
      st = target;
    else
      dangling = true;
  }
  info.modified = st.st_mtime;
  info.device = st.st_dev;
  info.inode = st.st_ino;
  uint8_t attributes;
  if (dangling) {
    attributes = AttrSystem;
  } else if (S_ISREG(st.st_mode)) {
    attributes = AttrArchive;
    info.regular = true;
    info.size = st.st_size;
  } else if (S_ISDIR(st.st_mode)) {
    // A link to a directory is marked system so that a recursive walk,
    // which enters only plain directories, never follows it.
    attributes = link ? AttrDirectory | AttrSystem : AttrDirectory;
  } else {
    attributes = AttrSystem;  // devices, FIFOs, sockets
  }
  if (!dangling && !(st.st_mode & S_IWUSR)) attributes |= AttrReadOnly;
  // The hidden rule goes by the entry's own name, not by that of a link's target.
  if (!leaf.empty() && leaf[0] == '.' && leaf != "." && leaf != "..") attributes |= AttrHidden;
  info.attributes = attributes;
  return true;
}

}  // namespace kelvo::dos::host
