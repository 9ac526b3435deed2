// Whether an entry name from an archive can be restored without leaving the
// current directory tree.
#pragma once
#include <string_view>

namespace kelvo {

// False for an empty name, a name that begins with "\" or "/", one that holds
// a drive (any ":"), and one with a ".." component (separated by "\" or "/").
// Such names are never extracted; callers check before creating directories.
bool IsSafeEntryName(std::string_view name);

}  // namespace kelvo
