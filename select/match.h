// The wildcard match of DOS names: "?" stands for one character (a padding
// space included), "*" for the rest of a part. Only the file-name parts of
// pattern and name are compared, in the 8.3 padded form and without regard
// to case.
#pragma once
#include "select/short_string.h"

namespace kelvo {

// One part of a pattern against the same part of a name; the walk follows
// the name's part.
bool MatchPart(const ShortString& patternPart, const ShortString& namePart);
// The extensions first, then the bases with their dots.
bool MatchName(const ShortString& pattern, const ShortString& name);

}  // namespace kelvo
