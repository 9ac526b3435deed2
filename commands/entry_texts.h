// Texts of the entry lines and listings that both programs show, the
// archiver and the self-extractor: the verdict of an entry restored or
// tested, the percentage or bar of the progress display, and an entry's
// sizes, date and time in a listing.
#pragma once
#include <cstdint>
#include <string>

#include "archive/entry_observer.h"
#include "select/short_string.h"

namespace kelvo {

// Whether the outcome's line is a skip ("Skipped.Unknown method.",
// "Skipped.Unsafe name."), which shows no time after it.
constexpr bool IsSkip(EntryOutcome outcome) {
  return outcome == EntryOutcome::UnknownMethod || outcome == EntryOutcome::UnsafeName;
}
// The end of an entry's line for its outcome, without the line's end: the
// skip text, or "File damaged or garbled." for a Damaged entry, then
// "CRC OK. " or "CRC Error ! " by checkAgrees and a space.
std::string VerdictText(EntryOutcome outcome, bool checkAgrees);
// What the progress display writes for a fraction done (0 to 1) on a display
// of `cells` cells (1 to 31), without the erasing of a completed bar: with
// bar, filled and shaded cells and as many backspaces; otherwise the
// percentage in 4 characters (one decimal from 31 cells on), "%" and five
// backspaces, " 100%" from 0.99 on.
std::string ProgressText(double fraction, int32_t cells, bool bar);
// A size as the listings show it: right-aligned in 8 characters, or from
// 9999999 bytes on in kilobytes, right-aligned in 6 characters and followed
// by `kb`.
ShortString SizeField(int64_t size, const char* kb);
// An entry's date and time as the listings show them, "MM/DD/YYYY HH:MM"
// (the day first in an edition that writes dates so).
ShortString ListingDateTime(uint32_t fileTime);

}  // namespace kelvo
