// The search of the disk that fills a FileList from the command line's
// patterns (flat, or recursive with /r), and MatchesAny, the test by which
// the commands decide whether an archive entry is named by the patterns.
#pragma once
#include <cstdint>
#include <vector>

#include "select/arg_list.h"
#include "select/file_list.h"
#include "select/short_string.h"

namespace kelvo {

// What a selection found.
struct SelectionCounts {
  // Every file found, a file named by two patterns twice: the SelectedCount.
  // 0 when no pattern found a file (which the caller reports).
  int32_t selected = 0;
  // The files left out with a line (too large, a case twin, a name holding
  // a backslash or too long for a string).
  int32_t leftOut = 0;
};

// Fills `list` (made anew) from the patterns, the words 3 and later of
// `args`; with `recursive` the subdirectories are searched too, and the
// search is reported on the console. The files named in archiveFiles (the
// archive, the new archive, the volumes of its set) are never taken,
// however a pattern names them: they are recognised by their identity on
// the host.
SelectionCounts SelectFiles(const ArgList& args, bool recursive,
                            const std::vector<ShortString>& archiveFiles, FileList& list);
// True when name matches one of the words 3 and later of `args`.
bool MatchesAny(const ArgList& args, const ShortString& name);

}  // namespace kelvo
