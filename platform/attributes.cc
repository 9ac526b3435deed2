// The attribute word of a file by name, or of an open file. Only read-only
// has a host form: the owner's write permission.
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

// The permissions a file of mode `mode` gets for `attributes`: only the
// read-only attribute has a host form, no write permission for anyone.
mode_t ModeFor(mode_t mode, uint8_t attributes) {
  mode &= 07777;
  if (attributes & AttrReadOnly) return mode & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
  return mode | S_IWUSR;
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
  mode_t mode = ModeFor(st.st_mode, attributes);
  return mode == (st.st_mode & 07777) || chmod(path.c_str(), mode) == 0;
}

bool SetOpenAttributes(Handle h, uint8_t attributes) {
  struct stat st;
  if (fstat(h, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  mode_t mode = ModeFor(st.st_mode, attributes);
  return mode == (st.st_mode & 07777) || fchmod(h, mode) == 0;
}

}  // namespace kelvo::dos
