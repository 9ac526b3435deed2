// Entry names come from the archive, that is from outside: a name must not
// lead the restored file out of the current directory tree.
#include "archive/safe_name.h"

namespace kelvo {

bool IsSafeEntryName(std::string_view name) {
  if (name.empty() || name[0] == '\\' || name[0] == '/') return false;
  if (name.find(':') != std::string_view::npos) return false;  // a drive
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find_first_of("\\/", start);
    if (end == std::string_view::npos) end = name.size();
    if (name.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

}  // namespace kelvo
