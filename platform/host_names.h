// Inside the host layer: how a program name (code page 866, "\" or "/"
// separators, an optional "C:") becomes a host path, and what a host entry
// looks like as a DOS directory entry.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace kelvo::dos::host {

enum class Device { None, Console, Null };
// CON and NUL, in any case, as a bare name.
Device DeviceOf(std::string_view name);

inline bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The host path of a program name. Each component that exists is found
// case-insensitively (the exact spelling preferred) and keeps the host's
// spelling; one that does not exist keeps the given name, in UTF-8. A
// trailing separator stays. False for another drive, an empty name or a
// name holding a NUL byte. "C:" alone is the working directory (".").
bool HostPath(std::string_view name, std::string& path);

// The host name of the entry `name` (one component, code page 866) in the
// host directory `dir`: the exact spelling when it exists, else the first (in
// byte order) entry whose code page 866 form is equal ignoring case. For a
// name in upper case that is the entry the directory search shows for it:
// the upper-case spelling, when it exists, is also the first in byte order.
// False when there is none.
bool FindInDir(const std::string& dir, std::string_view name, std::string& hostName);

// "dir/leaf" without doubling the slash.
std::string JoinPath(const std::string& dir, const std::string& leaf);

// A host entry seen as a DOS directory entry.
struct EntryInfo {
  uint8_t attributes = 0;
  int64_t size = 0;           // 0 for anything but a regular file
  int64_t modified = 0;       // Unix seconds
  bool regular = false;       // a regular file (or a link to one)
  unsigned long long device = 0, inode = 0;  // of the entry a link leads to
};
// `path` is the entry's host path, `leaf` its host name (for the hidden
// rule). False when the entry does not exist.
bool Inspect(const std::string& path, const std::string& leaf, EntryInfo& info);

}  // namespace kelvo::dos::host
