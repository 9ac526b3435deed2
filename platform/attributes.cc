// The attribute word of a file by name. Only read-only has a host form:
// the owner's write permission.
#include <sys/stat.h>

#include "platform/dos.h"
#include "platform/host_names.h"

namespace kelvo::dos {
namespace {

std::string LeafOf(const std::string& path) {
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  size_t cut = trimmed.find_last_of('/');
  return cut == std::string::npos ? trimmed : trimmed.substr(cut + 1);
}

}  // namespace

bool GetAttributes(std::string_view name, uint8_t& attributes) {
  if (host::DeviceOf(name) != host::Device::None) return false;
  std::string path;
  if (!host::HostPath(name, path)) return false;
  // "SUB\" names the entry SUB itself (a trailing "/" would follow a link).
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  host::EntryInfo info;
  if (!host::Inspect(path, LeafOf(path), info)) return false;
  attributes = info.attributes;
  return true;
}

bool SetAttributes(std::string_view name, uint8_t attributes) {
  if (host::DeviceOf(name) != host::Device::None) return false;
  std::string path;
  if (!host::HostPath(name, path)) return false;
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return false;
  mode_t mode = st.st_mode & 07777;
  if (attributes & AttrReadOnly)
    mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
  else
    mode |= S_IWUSR;
  return mode == (st.st_mode & 07777) || chmod(path.c_str(), mode) == 0;
}

}  // namespace kelvo::dos
