// The entry name line: the name padded so that file names of one directory
// line up, shortened when deep, and a rule naming the directory whenever the
// width of the names changes.
#include <algorithm>
#include <string>

#include "archive/display.h"
#include "archive/safe_name.h"
#include "platform/dos.h"

namespace kelvo {

uint8_t LastNameWidth = 0;

namespace {
constexpr size_t MaxShownWidth = 255;
}  // namespace

std::string ShownName(std::string_view name) {
  size_t last = name.rfind('\\');
  size_t k = last == std::string_view::npos ? 0 : last + 1;  // 1-based position
  std::string shown(name);
  // Like every string of the program the padded name holds at most 255
  // characters, so that its width fits LastNameWidth.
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

void ShowEntryName(std::string_view verb, std::string_view name, std::string_view directory) {
  // Names from an archive (and from the disk) may hold control characters:
  // they are shown as "?".
  std::string shown = ShownName(Printable(name));
  std::string text;
  if (shown.size() != LastNameWidth) {
    if (LastNameWidth != 0) text += '\n';
    text += DirectoryRule(verb, shown.size(), Printable(directory));
    text += '\n';
    LastNameWidth = static_cast<uint8_t>(shown.size());
  }
  text += verb;
  text += shown;
  dos::WriteOut(text);
}

}  // namespace kelvo
