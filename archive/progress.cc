// The progress display on the console device: a bar of full blocks and
// shades, or with /p a percentage, each followed by backspaces so that the
// next update (or the text after it) overwrites it. Only a terminal gets it:
// a console that is not one (standard error, most often a log file) would
// keep every frame.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

#include "archive/display.h"
#include "platform/dos.h"
#include "select/run_state.h"

namespace kelvo {

int32_t ProgressCells = 1;

namespace {

constexpr char FullCell = '\xDB';    // 219
constexpr char ShadeCell = '\xB1';   // 177
constexpr int32_t ManyCellsFrom = 122820;  // 0x1DFC4: 31 cells, one decimal
constexpr int32_t BytesPerCell = 4094;

// The short pause before a completed bar is erased, so that it is seen. A run
// of many small entries pauses at most every tenth of a second, so that the
// pauses never cost more than a tenth of the run.
void BriefPause() {
  using Clock = std::chrono::steady_clock;
  static Clock::time_point lastPause;
  Clock::time_point now = Clock::now();
  if (now - lastPause < std::chrono::milliseconds(100)) return;
  dos::FlushOut();  // the console holds its text back briefly: show the bar now
  Clock::time_point until = now + std::chrono::milliseconds(10);
  while (Clock::now() < until) {
  }
  lastPause = until;
}

}  // namespace

void ProgressStart(int32_t size) {
  ProgressCells = size > ManyCellsFrom ? 31 : (size < 0 ? 0 : size) / BytesPerCell + 1;
  ProgressShow(0);
}

std::string ProgressText(double fraction) {
  std::string text;
  if (TheOptions.progressBar) {
    long filled = std::lround(fraction * ProgressCells);
    if (filled < 0) filled = 0;
    if (filled > ProgressCells) filled = ProgressCells;
    text.append(size_t(filled), FullCell);
    text.append(size_t(ProgressCells - filled), ShadeCell);
    text.append(size_t(ProgressCells), '\b');
  } else {
    if (fraction < 0.99) {
      char field[32];
      std::snprintf(field, sizeof field, ProgressCells > 30 ? "%4.1f%%" : "%4.0f%%",
                    fraction * 100);
      text = field;
    } else {
      text = " 100%";
    }
    text.append(5, '\b');
  }
  return text;
}

void ProgressShow(double fraction) {
  if (!dos::ConsoleIsTerminal()) return;
  std::string text = ProgressText(fraction);
  if (TheOptions.progressBar && fraction == 1.0) {
    dos::WriteConsole(text);
    BriefPause();
    text.assign(size_t(ProgressCells), ' ');
    text.append(size_t(ProgressCells), '\b');
  }
  dos::WriteConsole(text);
}

}  // namespace kelvo
