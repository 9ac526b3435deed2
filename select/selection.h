// The search of the disk that fills TheFileList from the command line's
// patterns (flat, or recursive with /r), and MatchesAny, the test by which
// the commands decide whether an archive entry is named by the patterns.
#pragma once
#include <cstdint>
#include <vector>

#include "select/short_string.h"

namespace kelvo {

// Fills TheFileList from the Args words 3 and later; RunError 186 when no
// file is found. With /r the search is reported on the console. The files
// named in archiveFiles (the archive, the new archive, the volumes of its
// set) are never taken, however a pattern names them: they are recognised
// by their identity on the host. The result is the number of files left out
// with a line (too large, a case twin, a name holding a backslash or too
// long for a string).
int32_t SelectFiles(const std::vector<ShortString>& archiveFiles);
// SelectFiles leaving out ArchiveName and TempArchiveName.
int32_t SelectFiles();
// The files (plain or read-only) of one directory matching mask ("*.*" when
// empty).
void SelectInDir(const ShortString& directory, const ShortString& mask);
// SelectInDir for directory, then for its subdirectories, depth first.
void SelectTree(const ShortString& directory, const ShortString& mask);
// True when name matches one of the Args words 3 and later.
bool MatchesAny(const ShortString& name);

}  // namespace kelvo
