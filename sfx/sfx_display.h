// The self-extractor's display of the entries it restores and tests: the
// verb and the stored name right-aligned in 12 characters, without a
// directory rule; the verdict as the archiver words it, with no time after
// it; and only the percentage form of the progress display, always with one
// decimal, drawn only on a terminal.
#pragma once
#include <string_view>

#include "archive/entry_observer.h"

namespace kelvo {

class SfxDisplay : public EntryObserver {
 public:
  // The verb of the entry lines from now on: "Extracting: " or "Testing: ".
  void SetVerb(std::string_view verb) { verb_ = verb; }

  void ReadingStarted(const ShortString& name) override;
  void EntryRead(EntryOutcome outcome, bool checkAgrees) override;
  void ProgressStarted(int32_t size) override;
  void ProgressShown(double fraction) override;
  // The stub adds nothing: these are never called.
  void AddingStarted(const ShortString&, std::string_view) override {}
  ShortString AskComment() override { return ShortString(); }
  void EntryWritten(const EntryHeader&) override {}

 private:
  std::string_view verb_;
};

}  // namespace kelvo
