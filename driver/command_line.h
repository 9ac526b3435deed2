// The command line: the command letter, the switches and the words, turned
// into the run's Command, Options, ArgList, volume size, key and the two
// archive names. Parsing is a function of the words alone: it prints
// nothing and changes nothing else.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "archive/new_copy_name.h"
#include "select/arg_list.h"
#include "select/short_string.h"

namespace kelvo {

enum class Command : uint8_t { Usage = 0, Add = 1, Delete = 2, Extract = 3, List = 4 };

// Nine one-byte flags; switches toggle them, command letters set them.
struct Options {
  bool deleting = false;
  bool freshen = false;
  bool comment = false;
  bool newOnly = false;
  bool recursive = false;
  bool alwaysYes = false;
  bool testMode = false;
  bool sfx = false;
  bool progressBar = true;
};

// The volume size when none was given (no /v, or /s): no volumes at all.
constexpr int32_t NoVolumeSize = 2147483647;
// What the command line asks of the run.
struct CommandLine {
  Command command = Command::Usage;
  Options options;
  ArgList args;                        // word 1 the command, 2 the archive, 3... the patterns
  int32_t volumeSize = NoVolumeSize;   // from /v, in bytes
  uint16_t garbleKey = 0;              // from /g; 0: no scrambling
  ShortString archiveName = "NUL";     // the archive word with its default extension
  ShortString tempArchiveName = "NUL"; // the name the new archive is written under
  // The lines that report switches ignored ("Unknown swith [..] ignored.")
  // and volume sizes that do not convert ("Unknown value [..] of volume."),
  // in the order of the words; the caller writes each as a line.
  std::vector<ShortString> notices;
};

// The program's words (dos::WordCount, dos::Word), after the program's name.
std::vector<ShortString> ProgramWords();
// Parses the words as the program got them.
CommandLine ParseCommandLine(const std::vector<ShortString>& words);

// The number of a /v text: an optional sign, then decimal digits or "$" and
// hexadecimal digits, within the signed 32-bit range; nothing otherwise.
std::optional<int32_t> ParseVolumeNumber(std::string_view text);

}  // namespace kelvo
