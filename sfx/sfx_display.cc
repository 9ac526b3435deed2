// The stub's forms of the entry line head and the progress display, which
// take the place of the archiver's: the verb and the stored name
// right-aligned in 12 characters, no directory rule; and only the
// percentage, always with one decimal, drawn only on a terminal.
#include <cstdio>
#include <string>

#include "archive/display.h"
#include "archive/safe_name.h"
#include "platform/dos.h"

namespace kelvo {

uint8_t LastNameWidth = 0;
int32_t ProgressCells = 31;

namespace {
constexpr size_t NameField = 12;
}

void ShowEntryName(std::string_view verb, std::string_view stored, std::string_view) {
  // Control characters of the stored name are shown as "?".
  const std::string name = Printable(stored);
  std::string text(verb);
  if (name.size() < NameField) text.append(NameField - name.size(), ' ');
  text += name;
  text += "  ";
  dos::WriteOut(text);
}

void ProgressStart(int32_t) { ProgressCells = 31; }

void ProgressShow(double fraction) {
  // Frames drawn over each other would pile up in a log.
  if (!dos::ConsoleIsTerminal()) return;
  dos::FlushOut();  // the entry's name on standard output comes first
  char text[16];
  if (fraction < 0.99)
    std::snprintf(text, sizeof text, "%4.1f%%\b\b\b\b\b", fraction * 100);
  else
    std::snprintf(text, sizeof text, " 100%%\b\b\b\b\b");
  dos::WriteConsole(text);
}

}  // namespace kelvo
