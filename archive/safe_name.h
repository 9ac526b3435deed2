// Entry names come from the archive, that is from outside: whether one can
// be restored without leaving the current directory tree, and how one is
// shown without its bytes acting on the terminal.
#pragma once
#include <string>
#include <string_view>

namespace kelvo {

// False for an empty name, a name that begins with "\" or "/", one that holds
// a drive (any ":"), one with a ".." component (separated by "\" or "/"), and
// one that holds a control character (a byte below 0x20, or 0x7F). Such names
// are never extracted; callers check before creating directories.
bool IsSafeEntryName(std::string_view name);

// IsSafeEntryName, and no directory part of the name is a symbolic link on
// the disk (from the current directory): a link there would lead the file,
// or a directory made for it, out of the current directory tree.
bool IsSafeTarget(std::string_view name);

// Text from an archive as it may be written where someone reads it: every
// control character (a byte below 0x20, or 0x7F) becomes "?", so that the
// text can neither move the cursor, clear the screen nor send the terminal
// a command. Only what is shown changes; the stored text stays as it is.
std::string Printable(std::string_view text);

}  // namespace kelvo
