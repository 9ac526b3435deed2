// The search of the disk that fills TheFileList from the command line's
// patterns (flat, or recursive with /r), and MatchesAny, the test by which
// the commands decide whether an archive entry is named by the patterns.
#pragma once
#include "select/short_string.h"

namespace kelvo {

// Fills TheFileList from the Args words 3 and later; RunError 186 when no
// file is found. With /r the search is reported on the console.
void SelectFiles();
// The files (plain or read-only) of one directory matching mask ("*.*" when
// empty); the archive and the new archive are skipped by name.
void SelectInDir(const ShortString& directory, const ShortString& mask);
// SelectInDir for directory, then for its subdirectories, depth first.
void SelectTree(const ShortString& directory, const ShortString& mask);
// True when name matches one of the Args words 3 and later.
bool MatchesAny(const ShortString& name);

}  // namespace kelvo
