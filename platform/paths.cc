// The current directory and full path expansion, in the form DOS gives
// them: "C:\" and the path with "\" separators, upper-cased.
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/cp866.h"
#include "platform/dos.h"
#include "platform/host_names.h"

namespace kelvo::dos {
namespace {

std::string HostWorkingDir() {
  std::vector<char> buffer(4096);
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE || buffer.size() > (1u << 20)) return "/";
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

// Applies the components of `path` (separated by "\" or "/") to `parts`.
void Walk(std::string_view path, std::vector<std::string>& parts) {
  size_t i = 0;
  while (i < path.size()) {
    while (i < path.size() && host::IsSeparator(path[i])) ++i;
    size_t start = i;
    while (i < path.size() && !host::IsSeparator(path[i])) ++i;
    std::string_view part = path.substr(start, i - start);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.emplace_back(part);
  }
}

}  // namespace

std::string CurrentDir() {
  std::string dir = Utf8ToCp866(HostWorkingDir());
  for (char& c : dir)
    if (c == '/') c = '\\';
  return "C:" + Cp866UpperString(dir);
}

std::string FullPath(std::string_view path) {
  char drive = 'C';
  if (path.size() >= 2 && path[1] == ':') {
    drive = static_cast<char>(Cp866Upper(static_cast<uint8_t>(path[0])));
    path.remove_prefix(2);
  }
  std::vector<std::string> parts;
  bool absolute = !path.empty() && host::IsSeparator(path[0]);
  // Another drive has no working directory here; its paths start at its root.
  if (!absolute && drive == 'C') Walk(CurrentDir().substr(2), parts);
  Walk(path, parts);
  std::string full(1, drive);
  full += ":\\";
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) full += '\\';
    full += parts[i];
  }
  if (!parts.empty() && !path.empty() && host::IsSeparator(path.back())) full += '\\';
  return Cp866UpperString(full);
}

}  // namespace kelvo::dos
