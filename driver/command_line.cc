// The command line: switches, the command letter, the archive names.
#include "driver/command_line.h"

#include "archive/check.h"
#include "editions/driver_texts.h"
#include "platform/dos.h"
#include "select/case_tables.h"
#include "select/names.h"
#include "select/run_state.h"

namespace kelvo {

namespace {

// Volume sizes below this count in kilobytes.
constexpr int32_t KilobyteLimit = 50000;

void WriteLine(const ShortString& text) {
  dos::WriteOut(text);
  dos::WriteOut("\n");
}

int DigitValue(char c, int base) {
  int v;
  if (c >= '0' && c <= '9') v = c - '0';
  else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
  else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
  else return -1;
  return v < base ? v : -1;
}

void ApplyVolumeSize(const ShortString& text) {
  std::optional<int32_t> value = ParseVolumeNumber(text);
  VolumeFree = 0;
  if (!value) {
    WriteLine(ShortString(DriverText.unknownVolumeHead) + text + DriverText.unknownVolumeTail);
    return;
  }
  VolumeFree = *value;
  // Small values are kilobytes: a shift by 10 bits in 32 bits, negative
  // values included.
  if (VolumeFree < KilobyteLimit)
    VolumeFree = static_cast<int32_t>(static_cast<uint32_t>(VolumeFree) << 10);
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

void ApplySwitch(const ShortString& word) {
  // The letter is the second character; a lone "/" or "-" has none.
  char letter = word.size() >= 2 ? LowerChar(word[1]) : '\0';
  switch (letter) {
    case 'c': TheOptions.comment = !TheOptions.comment; break;
    case 'd': TheOptions.deleting = !TheOptions.deleting; break;
    case 'e': break;
    case 'f': TheOptions.freshen = !TheOptions.freshen; break;
    case 'g': {
      ShortString password = word.Mid(2);
      GarbleKey = PasswordKey(password.data(), password.LengthByte());
      break;
    }
    case 'n': TheOptions.newOnly = !TheOptions.newOnly; break;
    case 'p': TheOptions.progressBar = !TheOptions.progressBar; break;
    case 'r': TheOptions.recursive = !TheOptions.recursive; break;
    case 's': TheOptions.sfx = !TheOptions.sfx; break;
    case 't': TheOptions.testMode = !TheOptions.testMode; break;
    case 'u':
      TheOptions.newOnly = !TheOptions.newOnly;
      TheOptions.freshen = !TheOptions.freshen;
      break;
    case 'v': ApplyVolumeSize(word.Mid(2)); break;
    case 'y': TheOptions.alwaysYes = !TheOptions.alwaysYes; break;
    case 'z': break;
    default:
      WriteLine(ShortString(DriverText.unknownSwitchHead) + word + DriverText.unknownSwitchTail);
      break;
  }
  // A self-extracting archive is never split or garbled.
  if (TheOptions.sfx) {
    VolumeFree = NoVolumeSize;
    GarbleKey = 0;
  }
}

bool ParseCommand(const ShortString& word) {
  char letter = word.empty() ? '\0' : LowerChar(word[0]);
  switch (letter) {
    case 'a': TheCommand = Command::Add; break;
    case 'c':
    case 't':
      TheCommand = Command::Extract;
      TheOptions.testMode = true;
      break;
    case 'd': TheCommand = Command::Delete; break;
    case 'e':
    case 'x':
      TheCommand = Command::Extract;
      TheOptions.testMode = false;
      break;
    case 'f':
      TheCommand = Command::Add;
      TheOptions.freshen = true;
      break;
    case 'l':
    case 'v': TheCommand = Command::List; break;
    case 'm':
      TheCommand = Command::Add;
      TheOptions.deleting = true;
      break;
    case 'n':
      TheCommand = Command::Add;
      TheOptions.newOnly = true;
      break;
    case 's':
      TheCommand = Command::Add;
      TheOptions.sfx = true;
      break;
    case 'u':
      TheCommand = Command::Add;
      TheOptions.newOnly = true;
      TheOptions.freshen = true;
      break;
    default: TheCommand = Command::Usage; break;
  }
  return TheCommand != Command::Usage;
}

void ParseWords(const std::vector<ShortString>& words) {
  if (words.size() < 2) {
    TheCommand = Command::Usage;
    return;
  }
  for (ShortString word : words) {
    // A DOS command line has no empty words; the host's may (""), and
    // they carry nothing.
    if (word.empty()) continue;
    UpperString(word);
    if (word[0] == '/' || word[0] == '-')
      ApplySwitch(word);
    else
      Args.Add(word);  // words beyond the 64th are dropped
  }
  if (Args.Count() < 2) {
    TheCommand = Command::Usage;
    return;
  }
  if (!ParseCommand(Args.Get(1))) return;
  if (Args.Count() < 3) Args.Add("*.*");

  // The archive name is kept whole: host paths are longer than DOS ones,
  // and a name cut short would name another file (two archives whose names
  // begin alike would become one, and the cut could take the extension or
  // the archive's own name away).
  ArchiveName = DefaultExt(Args.Get(2), TheOptions.sfx ? "EXE" : "KLV");
  ArchiveFile = BoundFile{ArchiveName, dos::NoHandle};

  TempArchiveName = ForceExt(ArchiveName, TempArchiveExt);
  TempArchiveFile = BoundFile{TempArchiveName, dos::NoHandle};

  if (TheOptions.sfx) GarbleKey = 0;
}

void ParseCommandLine() {
  std::vector<ShortString> words;
  for (int i = 0; i < dos::WordCount(); ++i) words.emplace_back(dos::Word(i));
  ParseWords(words);
}

}  // namespace kelvo
