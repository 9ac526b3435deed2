// The archiver's display of the entries it moves: the line head that names
// each entry, with a rule naming its directory whenever the width of the
// names changes; the progress bar, or with /p the percentage, on the
// console, overwritten in place; the ratio of an added entry and the verdict
// of one restored or tested, each followed by the time it took in an
// edition that shows it; the question for a comment with /c; and the
// archive titles, after which the next entry gets its rule again.
#pragma once
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "archive/entry_observer.h"
#include "archive/format.h"
#include "driver/command_line.h"

namespace kelvo {

enum class TitleKind : uint8_t { Open, Create };

class EntryDisplay : public EntryObserver {
 public:
  // The display reads options.progressBar, and asks for comments while
  // options.comment is on (an empty answer turns it off for the run).
  explicit EntryDisplay(Options& options);

  // The verb of the entry lines from now on: "Adding: ", "Updating: ",
  // "Extracting: " or "Testing: ".
  void SetVerb(std::string_view verb) { verb_ = verb; }
  // An empty line, "Open archive - " or "Create archive - " with the name,
  // the archive date line and one more empty line, on standard output. The
  // next entry shown gets its directory rule.
  void ShowTitle(TitleKind kind, std::string_view name, const ArchiveHeader& header);
  // The same with the archive's date and time of creation, packed.
  void ShowTitle(TitleKind kind, std::string_view name, uint32_t created);

  void AddingStarted(const ShortString& name, std::string_view sourceDirectory) override;
  ShortString AskComment() override;
  void EntryWritten(const EntryHeader& entry) override;
  void ReadingStarted(const ShortString& name) override;
  void EntryRead(EntryOutcome outcome, bool checkAgrees) override;
  void WorkBeganAt(uint32_t clockMs) override;
  void ProgressStarted(int32_t size) override;
  void ProgressShown(double fraction) override;

  // Width of the padded name last shown; 0 makes the next name get its rule.
  uint8_t LastNameWidth() const { return lastNameWidth_; }
  // Cells of the current progress display (1 to 31).
  int32_t ProgressCells() const { return progressCells_; }

 private:
  // The rule when the width changes, then the verb and the shown name,
  // without ending the line.
  void ShowEntryName(std::string_view name, std::string_view directory);
  // The time the entry took, in an edition that shows it.
  void ShowTime(int32_t ms);
  void BriefPause();

  Options& options_;
  std::string_view verb_;
  uint8_t lastNameWidth_ = 0;
  int32_t progressCells_ = 1;
  uint32_t entryStarted_ = 0;  // ClockMs when the entry was begun
  std::chrono::steady_clock::time_point lastPause_;
};

// The name padded to 14 characters after its last backslash, shortened to
// FIRST\...\LAST when longer than 30 with at most 64 characters kept.
std::string ShownName(std::string_view name);
// " directory " centred in a line of dashes as wide as the entry line head.
std::string DirectoryRule(std::string_view verb, size_t shownLength, std::string_view directory);
// The archive date line without its end, e.g. "Archive date -  Jan 5 1993  14:7:3".
std::string ArchiveDateLine(uint32_t created);
// packed / original in percent, in 4 characters, one decimal when it shrank,
// and its tail.
std::string RatioText(int32_t packed, int32_t original);

}  // namespace kelvo
