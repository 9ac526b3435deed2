// Entry names come from the archive, that is from outside: a name must not
// lead the restored file out of the current directory tree, nor put control
// characters into a file name or onto the terminal.
#include "archive/safe_name.h"

#include "platform/dos.h"
#include "select/strings.h"

namespace kelvo {

bool IsSafeEntryName(std::string_view name) {
  if (name.empty() || name[0] == '\\' || name[0] == '/') return false;
  if (name.find(':') != std::string_view::npos) return false;  // a drive
  if (HoldsControlChar(name)) return false;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find_first_of("\\/", start);
    if (end == std::string_view::npos) end = name.size();
    if (name.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

bool IsSafeTarget(std::string_view name) {
  return IsSafeEntryName(name) && !dos::LinkOnPath(name);
}

std::string Printable(std::string_view text) { return ControlCharsShown(text); }

}  // namespace kelvo
