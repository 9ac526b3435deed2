// The usage box: a frame 79 columns wide around the command and switch
// summary, the logo at its right and the contact line at its foot.
#include "driver/driver.h"

#include "editions/cp866_literal.h"
#include "editions/driver_texts.h"
#include "editions/edition.h"
#include "platform/dos.h"

namespace kelvo {

namespace {

constexpr size_t TextColumns = 77;   // between the two frame characters
constexpr size_t LogoColumn = 62;    // 0-based in the text: column 64 of the line
constexpr size_t LogoWidth = 15;     // up to column 78
constexpr int LogoFirstRow = 2;

// A press over a pressed stack of sheets, on a name plate; rows 2 to 14.
const char* const Logo[] = {
    CP866(" ╔═══════════╗ "),
    CP866(" ╚═════╦═════╝ "),
    CP866("       ║       "),
    CP866("   ┌───╨───┐   "),
    CP866("   ├───────┤   "),
    CP866("   ├───────┤   "),
    CP866("   ├───────┤   "),
    CP866("   └───────┘   "),
    CP866(" ╔═══════════╗ "),
    CP866(" ║   KELVO   ║ "),
    CP866(" ╟───────────╢ "),
    CP866(" ║  1.0Beta  ║ "),
    CP866(" ╚═══════════╝ "),
};
constexpr int LogoRows = sizeof(Logo) / sizeof(Logo[0]);

const char Vertical = '\xB3';    // │
const char Horizontal = '\xC4';  // ─

std::string FramedRow(std::string_view text, int row) {
  std::string line(text.substr(0, TextColumns));
  line.resize(TextColumns, ' ');
  if (row >= LogoFirstRow && row < LogoFirstRow + LogoRows)
    line.replace(LogoColumn, LogoWidth, std::string_view(Logo[row - LogoFirstRow]).substr(0, LogoWidth));
  return Vertical + line + Vertical + "\n";
}

std::string RuleRow(char left, char right) {
  return left + std::string(TextColumns, Horizontal) + right + "\n";
}

}  // namespace

std::string UsageBox() {
  std::string box = std::string(DriverText.usageTopLeft) + TheEdition.processorName +
                    DriverText.usageTopRight + "\n";
  for (int row = 0; row < 16; ++row) box += FramedRow(DriverText.usageRows[row], row);
  box += RuleRow('\xC3', '\xB4');  // ├ ┤
  box += FramedRow(DriverText.contactLine, 17);
  box += RuleRow('\xC0', '\xD9');  // └ ┘
  return box;
}

void ShowUsage() { dos::WriteOut(UsageBox()); }

}  // namespace kelvo
