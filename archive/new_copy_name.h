// The name a new copy of an archive is written under until it takes the
// archive's place, and the comparison of two DOS names: shared by the
// programs' run, the archive layer and the library, which must agree on both.
#pragma once
#include "select/case_tables.h"
#include "select/names.h"
#include "select/short_string.h"

namespace kelvo {

// The extension of a new archive until it is committed: 0xFB, C and A.
constexpr const char* TempArchiveExt = "\xFB" "CA";

// The name a new copy of the archive `name` is written under: its extension
// replaced by 0xFB "CA", with the whole of the name before it (bounded only
// by the 255 characters of a string). Cut shorter, it could name any other
// file, which the copy would be written over.
inline ShortString NewCopyName(const ShortString& name) { return ForceExt(name, TempArchiveExt); }

// Whether two names are one DOS name (letter case aside).
inline bool SameDosName(ShortString a, ShortString b) {
  UpperString(a);
  UpperString(b);
  return a == b;
}

}  // namespace kelvo
