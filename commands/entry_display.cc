// The archiver's display of the entries it adds, restores and tests. Names
// from an archive (and from the disk) may hold control characters: they are
// shown as "?". The progress display goes to the console only when that is
// a terminal: a console that is not one (standard error, most often a log
// file) would keep every frame.
#include "commands/entry_display.h"

#include <algorithm>
#include <cstdio>

#include "archive/safe_name.h"
#include "commands/entry_texts.h"
#include "editions/archive_texts.h"
#include "editions/edition.h"
#include "platform/dos.h"
#include "select/elapsed.h"
#include "select/names.h"
#include "select/strings.h"

namespace kelvo {

namespace {

constexpr size_t MaxShownWidth = 255;
constexpr int32_t ManyCellsFrom = 122820;  // 0x1DFC4: 31 cells, one decimal
constexpr int32_t BytesPerCell = 4094;

// The directory the rule of an entry being restored shows: "..." when its
// name has none.
ShortString RuleDirectoryOf(const ShortString& name) {
  return Contains(name, '\\') ? DirectoryOf(name) : ShortString("...");
}

}  // namespace

std::string ShownName(std::string_view name) {
  size_t last = name.rfind('\\');
  size_t k = last == std::string_view::npos ? 0 : last + 1;  // 1-based position
  std::string shown(name);
  // Like every string of the program the padded name holds at most 255
  // characters, so that its width fits the width kept.
  size_t width = std::min<size_t>(k + 14, MaxShownWidth);
  if (shown.size() < width) shown.resize(width, ' ');
  size_t first = shown.find('\\');
  if (shown.size() > 30 && first != std::string::npos && first != shown.rfind('\\')) {
    std::string cut = shown.substr(0, first + 1) + "..." + shown.substr(shown.rfind('\\'));
    if (cut.size() > 64) cut.resize(64);
    shown = cut;
  }
  return shown;
}

std::string DirectoryRule(std::string_view verb, size_t shownLength, std::string_view directory) {
  std::string text = " ";
  text += directory;
  text += ' ';
  size_t w = verb.size() + shownLength + 5;
  if (text.size() >= w) return text;
  std::string rule((w - text.size()) / 2, '-');
  rule += text;
  rule.resize(w, '-');
  return rule;
}

std::string ArchiveDateLine(uint32_t created) {
  UnpackedTime t = UnpackDosTime(created);
  // The table holds exactly twelve names; a damaged month shows a marker.
  const char* month =
      (t.month >= 1 && t.month <= 12) ? ArchiveText.monthNames[t.month - 1] : ArchiveText.badMonth;
  std::string line = ArchiveText.archiveDate;
  if (TheEdition.dayFirst) {
    line += std::to_string(t.day) + " " + month;
  } else {
    line += std::string(month) + " " + std::to_string(t.day);
  }
  line += " " + std::to_string(t.year) + "  " + std::to_string(t.hours) + ":" +
          std::to_string(t.minutes) + ":" + std::to_string(t.seconds);
  return line;
}

std::string RatioText(int32_t packed, int32_t original) {
  char field[32];
  double ratio = double(packed) / double(original) * 100.0;
  std::snprintf(field, sizeof field, packed < original ? "%4.1f" : "%4.0f", ratio);
  return std::string(field) + ArchiveText.ratioTail;
}

EntryDisplay::EntryDisplay(Options& options) : options_(options) {}

void EntryDisplay::ShowTitle(TitleKind kind, std::string_view name, const ArchiveHeader& header) {
  ShowTitle(kind, name, header.created);
}

void EntryDisplay::ShowTitle(TitleKind kind, std::string_view name, uint32_t created) {
  lastNameWidth_ = 0;
  std::string text = "\n";
  text += kind == TitleKind::Open ? ArchiveText.openArchive : ArchiveText.createArchive;
  text += name;
  text += "\n";
  text += ArchiveDateLine(created);
  text += "\n\n";
  dos::WriteOut(text);
}

void EntryDisplay::ShowEntryName(std::string_view name, std::string_view directory) {
  entryStarted_ = ClockMs();
  std::string shown = ShownName(Printable(name));
  std::string text;
  if (shown.size() != lastNameWidth_) {
    if (lastNameWidth_ != 0) text += '\n';
    text += DirectoryRule(verb_, shown.size(), Printable(directory));
    text += '\n';
    lastNameWidth_ = static_cast<uint8_t>(shown.size());
  }
  text += verb_;
  text += shown;
  dos::WriteOut(text);
}

void EntryDisplay::ShowTime(int32_t ms) {
  if (TheEdition.showFileTimes) dos::WriteOut(FormatElapsed(ms));
}

void EntryDisplay::AddingStarted(const ShortString& name, std::string_view sourceDirectory) {
  ShowEntryName(name.view(), sourceDirectory);
}

ShortString EntryDisplay::AskComment() {
  if (!options_.comment) return ShortString();
  dos::WriteOut(ArchiveText.commentPrompt);
  dos::FlushOut();
  ShortString comment(dos::ReadLine());  // cut at 255
  if (comment.empty()) options_.comment = false;
  return comment;
}

void EntryDisplay::EntryWritten(const EntryHeader& entry) {
  if (entry.originalSize == 0) {
    dos::WriteOut(ArchiveText.emptyRatio);
    // The editions that time every file show one second for an empty one.
    ShowTime(1000);
  } else {
    dos::WriteOut(RatioText(entry.packedSize, entry.originalSize));
    ShowTime(ElapsedSince(entryStarted_));
  }
  dos::WriteOut("\n");
}

void EntryDisplay::ReadingStarted(const ShortString& name) {
  ShowEntryName(name.view(), RuleDirectoryOf(name).view());
}

void EntryDisplay::EntryRead(EntryOutcome outcome, bool checkAgrees) {
  dos::WriteOut(VerdictText(outcome, checkAgrees));
  if (!IsSkip(outcome)) ShowTime(ElapsedSince(entryStarted_));
  dos::WriteOut("\n");
}

void EntryDisplay::WorkBeganAt(uint32_t clockMs) {
  // Only a time before the name was shown counts (the run's clock turns at
  // midnight: half a day "before" is a later time of the next day).
  int32_t before = ElapsedMs(clockMs, entryStarted_);
  if (before > 0 && before < MsPerDay / 2) entryStarted_ = clockMs;
}

void EntryDisplay::ProgressStarted(int32_t size) {
  progressCells_ = size > ManyCellsFrom ? 31 : (size < 0 ? 0 : size) / BytesPerCell + 1;
  ProgressShown(0);
}

// The short pause before a completed bar is erased, so that it is seen. A run
// of many small entries pauses at most every tenth of a second, so that the
// pauses never cost more than a tenth of the run.
void EntryDisplay::BriefPause() {
  using Clock = std::chrono::steady_clock;
  Clock::time_point now = Clock::now();
  if (now - lastPause_ < std::chrono::milliseconds(100)) return;
  dos::FlushOut();  // the console holds its text back briefly: show the bar now
  Clock::time_point until = now + std::chrono::milliseconds(10);
  while (Clock::now() < until) {
  }
  lastPause_ = until;
}

void EntryDisplay::ProgressShown(double fraction) {
  if (!dos::ConsoleIsTerminal()) return;
  std::string text = ProgressText(fraction, progressCells_, options_.progressBar);
  if (options_.progressBar && fraction == 1.0) {
    dos::WriteConsole(text);
    BriefPause();
    text.assign(size_t(progressCells_), ' ');
    text.append(size_t(progressCells_), '\b');
  }
  dos::WriteConsole(text);
}

}  // namespace kelvo
