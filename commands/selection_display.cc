// The texts of the file selection: its progress on the console and the lines
// of the files it leaves out.
#include "commands/selection_display.h"

#include <string>

#include "editions/select_texts.h"
#include "platform/dos.h"
#include "select/decimal.h"
#include "select/short_string.h"
#include "select/strings.h"

namespace kelvo {
namespace {

// The field a searched directory is drawn in, from the cursor's place.
constexpr size_t ProgressWidth = 32;
// Spaces after the count, which blank the rest of the progress line.
constexpr size_t CountLineBlank = 25;

void WriteLine(const std::string& text) { dos::WriteOut(text + "\n"); }

}  // namespace

void SelectionDisplay::TreeSearchStarted() {
  if (dos::ConsoleIsTerminal()) dos::WriteConsole(SelectText.selecting);
}

void SelectionDisplay::SearchingIn(std::string_view directoryAndMask) {
  // A longer text is not shown; each one overwrites the one before.
  if (!dos::ConsoleIsTerminal() || directoryAndMask.size() >= ProgressWidth) return;
  ShortString field = PadRight(ShortString(directoryAndMask), ' ', ProgressWidth);
  dos::WriteConsole((field + Fill('\b', ProgressWidth).view()).view());
}

void SelectionDisplay::LeftOut(LeftOutKind kind, std::string_view name, std::string_view kept) {
  // A name from the disk may hold control characters: they are shown as "?".
  const std::string shown = ControlCharsShown(name);
  switch (kind) {
    case LeftOutKind::TooLarge:
      WriteLine(SelectText.tooLarge + shown + SelectText.tooLargeEnd);
      break;
    case LeftOutKind::CaseTwin:
      WriteLine(SelectText.caseTwin + shown + SelectText.caseTwinOf + ControlCharsShown(kept) +
                SelectText.caseTwinEnd);
      break;
    case LeftOutKind::Backslash:
      WriteLine(SelectText.backslashName + shown + SelectText.backslashNameEnd);
      break;
    case LeftOutKind::TooLong:
      WriteLine(SelectText.tooLong + shown + SelectText.tooLongEnd);
      break;
    case LeftOutKind::ControlChar:
      WriteLine(SelectText.controlChar + shown + SelectText.controlCharEnd);
      break;
  }
}

void SelectionDisplay::TreeSearchEnded(int32_t selected) {
  // On a terminal the count overwrites the progress line; elsewhere it is a
  // line of its own.
  const bool terminal = dos::ConsoleIsTerminal();
  ShortString line = terminal ? ShortString("\r") : ShortString();
  line += SelectText.selected;
  line += DecimalString(selected).view();
  line += SelectText.selectedFiles;
  if (terminal) line += Fill(' ', CountLineBlank).view();
  line += '\n';
  dos::WriteConsole(line.view());
}

}  // namespace kelvo
