// The command line: the command letter, the switches and the words, turned
// into TheCommand, TheOptions, VolumeFree, GarbleKey, Args and the two
// archive names (select/run_state.h).
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "select/short_string.h"

namespace kelvo {

// Reads the program's words (dos::WordCount, dos::Word) and parses them.
void ParseCommandLine();
// The same over a list of words, as the program got them.
void ParseWords(const std::vector<ShortString>& words);

// Applies one switch word (upper-cased, starting with "/" or "-").
void ApplySwitch(const ShortString& word);
// Sets TheCommand and the options of a command word; false when the word
// names no command (TheCommand is then Usage).
bool ParseCommand(const ShortString& word);

// The number of a /v text: an optional sign, then decimal digits or "$" and
// hexadecimal digits, within the signed 32-bit range; nothing otherwise.
std::optional<int32_t> ParseVolumeNumber(std::string_view text);

}  // namespace kelvo
