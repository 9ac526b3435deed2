// The verdicts, the progress texts and the listing dates of the entries.
#include "commands/entry_texts.h"

#include <cmath>
#include <cstdio>

#include "archive/format.h"
#include "editions/archive_texts.h"
#include "editions/edition.h"
#include "select/decimal.h"
#include "select/strings.h"

namespace kelvo {

namespace {

// Builds the text of verdicts, progress frames and listing columns as strings and leaves the
// writing to the caller. The functions share no state; wording and date order come from the
// edition.
constexpr char FullCell = '\xDB';   // 219
constexpr char ShadeCell = '\xB1';  // 177
// Sizes from this value on are shown in kilobytes.
constexpr int64_t KilobyteThreshold = 9999999;

}  // namespace

std::string VerdictText(EntryOutcome outcome, bool checkAgrees) {
  switch (outcome) {
    case EntryOutcome::UnknownMethod: return ArchiveText.unknownMethod;
    case EntryOutcome::UnsafeName: return ArchiveText.unsafeName;
    case EntryOutcome::Good:
    case EntryOutcome::CheckError:
    case EntryOutcome::Damaged: break;
  }
  std::string text;
  if (outcome == EntryOutcome::Damaged) text = ArchiveText.damaged;
  // Good and CheckError look alike up to here: checkAgrees alone picks the CRC text, also after
  // the damaged text.
  text += checkAgrees ? ArchiveText.crcOk : ArchiveText.crcError;
  text += ' ';
  return text;
}

std::string ProgressText(double fraction, int32_t cells, bool bar) {
  std::string text;
  if (bar) {
    // Halves round away from zero: 0.5 of 31 cells is 15.5, giving 16 filled and 15 shaded.
    long filled = std::lround(fraction * cells);
    // Both clamps keep the two counts below from going negative, which size_t would turn into huge
    // lengths.
    if (filled < 0) filled = 0;
    if (filled > cells) filled = cells;
    text.append(size_t(filled), FullCell);
    text.append(size_t(cells - filled), ShadeCell);
    text.append(size_t(cells), '\b');
  } else {
    if (fraction < 0.99) {
      char field[32];
      std::snprintf(field, sizeof field, cells > 30 ? "%4.1f%%" : "%4.0f%%", fraction * 100);
      text = field;
    } else {
      text = " 100%";
    }
    // For fractions from 0 up, either form is five characters wide, so five backspaces return to
    // its start.
    text.append(5, '\b');
  }
  return text;
}

ShortString SizeField(int64_t size, const char* kb) {
  if (size < KilobyteThreshold) return DecimalField(size, 8);
  // The division drops the remainder: 9999999 bytes show as 9765.
  return DecimalField(size / 1024, 6) + kb;
}

ShortString ListingDateTime(uint32_t fileTime) {
  UnpackedTime t = UnpackDosTime(fileTime);
  ShortString line = TwoDigits(TheEdition.dayFirst ? t.day : t.month);
  line += '/';
  line += TwoDigits(TheEdition.dayFirst ? t.month : t.day).view();
  line += '/';
  line += DecimalField(t.year, 4).view();
  line += ' ';
  line += TwoDigits(t.hours).view();
  line += ':';
  line += TwoDigits(t.minutes).view();
  return line;
}

}  // namespace kelvo
