// The search of the disk that fills a FileList from the command line's
// patterns (flat, or recursive with /r), and MatchesAny, the test by which
// the commands decide whether an archive entry is named by the patterns.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "select/arg_list.h"
#include "select/file_list.h"
#include "select/short_string.h"

namespace kelvo {

// What the selection tells the one who shows it. The selection itself
// writes nothing; the commands own its texts.
class SelectionObserver {
 public:
  // A recursive selection begins.
  virtual void TreeSearchStarted() = 0;
  // A recursive selection searches directory + mask next.
  virtual void SearchingIn(std::string_view directoryAndMask) = 0;
  // Why a file found was left out.
  enum class LeftOutKind { TooLarge, CaseTwin, Backslash, TooLong, ControlChar };
  // A file (or directory) found and left out, named as the search found it
  // (`kept`: for a case twin, the name taken instead); once a run each.
  virtual void LeftOut(LeftOutKind kind, std::string_view name, std::string_view kept) = 0;
  // A recursive selection ends, having found `selected` files (more than 0).
  virtual void TreeSearchEnded(int32_t selected) = 0;

 protected:
  ~SelectionObserver() = default;
};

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
// `args`; with `recursive` the subdirectories are searched too. What the
// search meets on the way goes to `observer`. The files named in archiveFiles (the
// archive, the new archive, the volumes of its set) are never taken,
// however a pattern names them: they are recognised by their identity on
// the host.
SelectionCounts SelectFiles(const ArgList& args, bool recursive,
                            const std::vector<ShortString>& archiveFiles, FileList& list,
                            SelectionObserver& observer);
// True when name matches one of the words 3 and later of `args`.
bool MatchesAny(const ArgList& args, const ShortString& name);

}  // namespace kelvo
