// The two console displays shared by everything that moves entry data: the
// entry name line with its directory rule (standard output) and the progress
// bar or percentage (the console device, overwritten in place).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace kelvo {

// Width of the padded name last shown; 0 makes the next name get its rule.
extern uint8_t LastNameWidth;
// Cells of the current progress display (1 to 31), set by ProgressStart.
extern int32_t ProgressCells;

// Prints the directory rule when the shown name's width changes (after an
// empty line unless it is the first), then the verb and the shown name
// without ending the line.
void ShowEntryName(std::string_view verb, std::string_view name, std::string_view directory);
// The name padded to 14 characters after its last backslash, shortened to
// FIRST\...\LAST when longer than 30 with at most 64 characters kept.
std::string ShownName(std::string_view name);
// " directory " centred in a line of dashes as wide as the entry line head.
std::string DirectoryRule(std::string_view verb, size_t shownLength, std::string_view directory);

// Prepares a display for an amount of size bytes and shows 0.
void ProgressStart(int32_t size);
// Shows the fraction done (0 to 1).
void ProgressShow(double fraction);
// The text ProgressShow writes for a fraction with the current cell count
// (without the erasing of a completed bar).
std::string ProgressText(double fraction);

}  // namespace kelvo
