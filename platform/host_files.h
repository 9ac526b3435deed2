// Inside the host layer: what its parts share of the file services.
#pragma once
#include <string>

#include "platform/dos.h"

namespace kelvo::dos::host {

// Makes a handle of the descriptor of a regular file that the host layer
// opened itself; the handle owns the descriptor from then on.
Handle AdoptFile(int fd);

// Rename and Replace of the host paths the names `from` and `to` lead to
// (`to` as it is given, for its spelling).
bool RenamePaths(const std::string& source, std::string target, std::string_view to);
bool ReplacePaths(const std::string& fromPath, const std::string& toPath);

// A part for a file name that no other run picks at the same time: eight
// upper-case hexadecimal digits, different at every call. Names made with it
// are still created with O_EXCL, and another one is tried when it is taken.
std::string UniquePart();

// `name` (code page 866) with `part` put before the extension of its last
// component, or at its end when that has none: ARC.KLV and part -1A2B
// give ARC-1A2B.KLV.
std::string WithPartBeforeExtension(std::string_view name, std::string_view part);

}  // namespace kelvo::dos::host
