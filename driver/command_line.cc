// The command line: switches, the command letter, the archive names.
#include "driver/command_line.h"

#include "archive/check.h"
#include "editions/driver_texts.h"
#include "platform/dos.h"
#include "select/case_tables.h"
#include "select/names.h"

namespace kelvo {

namespace {

// Volume sizes below this count in kilobytes.
constexpr int32_t KilobyteLimit = 50000;

int DigitValue(char c, int base) {
  int v;
  if (c >= '0' && c <= '9') v = c - '0';
  else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
  else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
  else return -1;
  return v < base ? v : -1;
}

}  // namespace

std::optional<int32_t> ParseVolumeNumber(std::string_view text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  }
  if (i == text.size()) return std::nullopt;
  const int64_t limit = negative ? 2147483648LL : 2147483647LL;
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    int digit = DigitValue(text[i], base);
    if (digit < 0) return std::nullopt;
    value = value * base + digit;
    if (value > limit) return std::nullopt;
  }
  return static_cast<int32_t>(negative ? -value : value);
}

namespace {

void ApplyVolumeSize(CommandLine& line, const ShortString& text) {
  std::optional<int32_t> value = ParseVolumeNumber(text);
  line.volumeSize = 0;
  if (!value) {
    line.notices.push_back(ShortString(DriverText.unknownVolumeHead) + text +
                           DriverText.unknownVolumeTail);
    return;
  }
  line.volumeSize = *value;
  // Small values are kilobytes: a shift by 10 bits in 32 bits, negative
  // values included.
  if (line.volumeSize < KilobyteLimit)
    line.volumeSize = static_cast<int32_t>(static_cast<uint32_t>(line.volumeSize) << 10);
}

// Applies one switch word (upper-cased, starting with "/" or "-").
void ApplySwitch(CommandLine& line, const ShortString& word) {
  Options& o = line.options;
  // The letter is the second character; a lone "/" or "-" has none.
  char letter = word.size() >= 2 ? LowerChar(word[1]) : '\0';
  switch (letter) {
    case 'c': o.comment = !o.comment; break;
    case 'd': o.deleting = !o.deleting; break;
    case 'e': break;
    case 'f': o.freshen = !o.freshen; break;
    case 'g': {
      ShortString password = word.Mid(2);
      line.garbleKey = PasswordKey(password.data(), password.LengthByte());
      break;
    }
    case 'n': o.newOnly = !o.newOnly; break;
    case 'p': o.progressBar = !o.progressBar; break;
    case 'r': o.recursive = !o.recursive; break;
    case 's': o.sfx = !o.sfx; break;
    case 't': o.testMode = !o.testMode; break;
    case 'u':
      o.newOnly = !o.newOnly;
      o.freshen = !o.freshen;
      break;
    case 'v': ApplyVolumeSize(line, word.Mid(2)); break;
    case 'y': o.alwaysYes = !o.alwaysYes; break;
    case 'z': break;
    default:
      line.notices.push_back(ShortString(DriverText.unknownSwitchHead) + word +
                             DriverText.unknownSwitchTail);
      break;
  }
  // A self-extracting archive is never split or garbled.
  if (o.sfx) {
    line.volumeSize = NoVolumeSize;
    line.garbleKey = 0;
  }
}

// Sets the command and the options of a command word; false when the word
// names no command (the command is then Usage).
bool ParseCommand(CommandLine& line, const ShortString& word) {
  Options& o = line.options;
  Command& command = line.command;
  char letter = word.empty() ? '\0' : LowerChar(word[0]);
  switch (letter) {
    case 'a': command = Command::Add; break;
    case 'c':
    case 't':
      command = Command::Extract;
      o.testMode = true;
      break;
    case 'd': command = Command::Delete; break;
    case 'e':
    case 'x':
      command = Command::Extract;
      o.testMode = false;
      break;
    case 'f':
      command = Command::Add;
      o.freshen = true;
      break;
    case 'l':
    case 'v': command = Command::List; break;
    case 'm':
      command = Command::Add;
      o.deleting = true;
      break;
    case 'n':
      command = Command::Add;
      o.newOnly = true;
      break;
    case 's':
      command = Command::Add;
      o.sfx = true;
      break;
    case 'u':
      command = Command::Add;
      o.newOnly = true;
      o.freshen = true;
      break;
    default: command = Command::Usage; break;
  }
  return command != Command::Usage;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<ShortString>& words) {
  CommandLine line;
  if (words.size() < 2) return line;
  for (ShortString word : words) {
    // A DOS command line has no empty words; the host's may (""), and
    // they carry nothing.
    if (word.empty()) continue;
    UpperString(word);
    if (word[0] == '/' || word[0] == '-')
      ApplySwitch(line, word);
    else
      line.args.Add(word);  // words beyond the 64th are dropped
  }
  if (line.args.Count() < 2) {
    line.command = Command::Usage;
    return line;
  }
  if (!ParseCommand(line, line.args.Get(1))) return line;
  if (line.args.Count() < 3) line.args.Add("*.*");

  // The archive name is kept whole: host paths are longer than DOS ones,
  // and a name cut short would name another file (two archives whose names
  // begin alike would become one, and the cut could take the extension or
  // the archive's own name away).
  line.archiveName = DefaultExt(line.args.Get(2), line.options.sfx ? "EXE" : "KLV");
  line.tempArchiveName = NewCopyName(line.archiveName);
  if (line.options.sfx) line.garbleKey = 0;
  return line;
}

std::vector<ShortString> ProgramWords() {
  std::vector<ShortString> words;
  for (int i = 0; i < dos::WordCount(); ++i) words.emplace_back(dos::Word(i));
  return words;
}

}  // namespace kelvo
