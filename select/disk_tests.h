// The four tests of the disk the commands make by name: does a file exist
// (and its date and time), does a directory exist, how large is a file, and
// making a directory path. All go through the directory search of the host
// layer, so names may hold wildcards (the first entry found counts).
#pragma once
#include <cstdint>

#include "select/short_string.h"

namespace kelvo {

// True when an entry that is neither a directory nor a volume label is
// found; fileTime := its DOS packed date and time.
bool FileExists(const ShortString& name, uint32_t& fileTime);
// True for the empty path, or when the entry found is a directory.
bool DirExists(const ShortString& path);
// The size of the entry found, 0 when nothing is found.
int32_t FileSizeOf(const ShortString& name);
// Creates every missing directory of path, outermost first. Failures are
// not reported.
void MakePath(const ShortString& path);

}  // namespace kelvo
