// Extensions, file-name parts, 8.3 padding and drive/directory parts of
// DOS names.
#include "select/names.h"

#include "select/strings.h"

namespace kelvo {

bool HasExtension(const ShortString& name, int& dotPos) {
  dotPos = LastPos('.', name);
  if (dotPos == 0) return false;
  // Everything after the dot is looked at, however long the name: a
  // backslash there makes the dot part of a directory name.
  return !Contains(name.Mid(static_cast<size_t>(dotPos)), '\\');
}

bool HasExtension(const ShortString& name) {
  int dotPos;
  return HasExtension(name, dotPos);
}

ShortString DefaultExt(const ShortString& name, const ShortString& ext) {
  if (HasExtension(name)) return name;
  return name + '.' + ext.view();
}

ShortString ForceExt(const ShortString& name, const ShortString& ext) {
  int dotPos;
  if (HasExtension(name, dotPos)) return name.Left(static_cast<size_t>(dotPos)) + ext.view();
  return name + '.' + ext.view();
}

ShortString ExtOf(const ShortString& name) {
  int dotPos;
  if (HasExtension(name, dotPos)) return name.Mid(static_cast<size_t>(dotPos), 3);
  return ShortString();
}

ShortString NameOf(const ShortString& path) {
  int k = LastPos('\\', path);
  if (k == 0) k = LastPos(':', path);
  // Not cut to the 64 characters of a DOS path: a host name part can be
  // longer, and cutting it would take its extension away (*.TXT would no
  // longer match the file it selected).
  return path.Mid(static_cast<size_t>(k));
}

void Pad83(ShortString& name) {
  int k = LastPos('.', name);
  if (k > 0) {
    ShortString base = PadRight(name.Left(static_cast<size_t>(k - 1)), ' ', 8);
    ShortString ext = PadRight(name.Mid(static_cast<size_t>(k - 1), 4), ' ', 4);
    name = base + ext.view();
  } else {
    name = PadRight(name, ' ', 8) + ".   ";
  }
}

ShortString DirectoryOf(const ShortString& name) {
  int k = LastPos('\\', name);
  return k > 0 ? name.Left(static_cast<size_t>(k - 1)) : ShortString();
}

ShortString MergeDir(const ShortString& pattern, const ShortString& found) {
  int k = LastPos('\\', pattern);
  if (k > 0) return pattern.Left(static_cast<size_t>(k)) + found.view();
  if (pattern.size() >= 2 && pattern[1] == ':') return pattern.Left(2) + found.view();
  return found;
}

std::string_view StripDrive(std::string_view name) {
  if (name.size() < 2 || name[1] != ':') return name;
  return name.substr(name.size() >= 3 && name[2] == '\\' ? 3 : 2);
}

}  // namespace kelvo
