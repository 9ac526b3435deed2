// The archiver's display of the file selection: the directories a recursive
// selection searches, drawn in place on the console after "Selecting
// file(s): " and overwritten by the count at the end (on a terminal only: a
// log gets the count as a line of its own), and on standard output a line
// for every file the selection leaves out, saying why.
#pragma once
#include <cstdint>
#include <string_view>

#include "select/selection.h"

namespace kelvo {

class SelectionDisplay : public SelectionObserver {
 public:
  void TreeSearchStarted() override;
  void SearchingIn(std::string_view directoryAndMask) override;
  void LeftOut(LeftOutKind kind, std::string_view name, std::string_view kept) override;
  void TreeSearchEnded(int32_t selected) override;
};

}  // namespace kelvo
