// Replace: a new file takes the place of an old one in a single rename, so
// that a file of that name exists at every moment; and the choice between it
// and a plain rename.
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <utility>

#include "platform/dir_listing.h"
#include "platform/dos.h"
#include "platform/host_files.h"
#include "platform/host_names.h"

namespace kelvo::dos {

bool Replace(std::string_view from, std::string_view to) {
  if (host::DeviceOf(from) != host::Device::None || host::DeviceOf(to) != host::Device::None)
    return false;
  std::string fromPath, toPath;
  if (!host::HostPath(from, fromPath) || !host::HostPath(to, toPath)) return false;
  return host::ReplacePaths(fromPath, toPath);
}

bool RenameOrReplace(std::string_view from, std::string_view to) {
  if (host::DeviceOf(from) != host::Device::None || host::DeviceOf(to) != host::Device::None)
    return false;
  std::string source, target;
  if (!host::HostPath(from, source) || !host::HostPath(to, target)) return false;
  struct stat st;
  if (lstat(target.c_str(), &st) == 0) return host::ReplacePaths(source, target);
  return host::RenamePaths(source, std::move(target), to);
}

bool host::ReplacePaths(const std::string& fromPath, const std::string& toPath) {
  host::EntryInfo info;
  if (!host::Inspect(fromPath, fromPath, info) || !info.regular) return false;
  if (host::Inspect(toPath, toPath, info) && (info.attributes & AttrDirectory)) return false;
  host::EntryChange change(fromPath, toPath);
  if (std::rename(fromPath.c_str(), toPath.c_str()) != 0) return false;
  change.Done();
  return true;
}

}  // namespace kelvo::dos
