// Operations on DOS file names and paths: extensions, the file-name part,
// the 8.3 padded form, the drive and directory parts. "\" separates
// directories; "X:" at the start names a drive.
#pragma once
#include <string_view>

#include "select/short_string.h"

namespace kelvo {

// True when name has a dot with no backslash after it; dotPos := the
// 1-based position of the last dot (0 when there is none).
bool HasExtension(const ShortString& name, int& dotPos);
bool HasExtension(const ShortString& name);
// name when it has an extension, otherwise name + "." + ext.
ShortString DefaultExt(const ShortString& name, const ShortString& ext);
// name with its extension replaced by ext (added when it has none).
ShortString ForceExt(const ShortString& name, const ShortString& ext);
// At most three characters after the dot; empty without an extension.
ShortString ExtOf(const ShortString& name);
// The characters after the last backslash, else after the last colon, else
// the whole path (long host names are kept whole).
ShortString NameOf(const ShortString& path);
// The 8.3 padded form: the base padded with spaces to 8 characters (a longer
// base is kept whole), a dot and three extension characters padded with
// spaces.
void Pad83(ShortString& name);
// Everything before the last backslash of name; empty when it has none.
ShortString DirectoryOf(const ShortString& name);
// The directory (or drive) of pattern followed by found.
ShortString MergeDir(const ShortString& pattern, const ShortString& found);
// name without a leading "X:" and a backslash directly after it: the stored
// name of a selected file, and the key the FileList orders its files by.
std::string_view StripDrive(std::string_view name);

}  // namespace kelvo
