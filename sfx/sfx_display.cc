// The stub's entry lines and progress display.
#include "sfx/sfx_display.h"

#include <string>

#include "archive/safe_name.h"
#include "commands/entry_texts.h"
#include "platform/dos.h"

namespace kelvo {

namespace {
constexpr size_t NameField = 12;
// The stub's display always has 31 cells: its percentage has one decimal.
constexpr int32_t Cells = 31;
}  // namespace

void SfxDisplay::ReadingStarted(const ShortString& stored) {
  // Control characters of the stored name are shown as "?".
  const std::string name = Printable(stored.view());
  std::string text(verb_);
  if (name.size() < NameField) text.append(NameField - name.size(), ' ');
  text += name;
  text += "  ";
  dos::WriteOut(text);
}

void SfxDisplay::EntryRead(EntryOutcome outcome, bool checkAgrees) {
  dos::WriteOut(VerdictText(outcome, checkAgrees) + "\n");
}

void SfxDisplay::ProgressStarted(int32_t) {}

void SfxDisplay::ProgressShown(double fraction) {
  // Frames drawn over each other would pile up in a log.
  if (!dos::ConsoleIsTerminal()) return;
  dos::FlushOut();  // the entry's name on standard output comes first
  dos::WriteConsole(ProgressText(fraction, Cells, false));
}

}  // namespace kelvo
