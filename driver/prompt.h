// The one-key questions: the question with its allowed answers in brackets on
// the console, one key, no Enter; a key that is not an answer beeps and asks
// again; Quit ends the run, as a normal end for the exit handler.
#pragma once
#include <cstdint>
#include <string_view>

#include "select/short_string.h"

namespace kelvo {

constexpr uint16_t AnswerYes = 1;
constexpr uint16_t AnswerNo = 2;
constexpr uint16_t AnswerAlways = 4;
constexpr uint16_t AnswerQuit = 8;

// Where the questions read their keys and write their text.
struct PromptDevice {
  uint8_t (*readKey)();
  void (*write)(std::string_view text);
};
// The keyboard and the console device.
PromptDevice ConsoleQuestions();

// Asks `question` on `device` allowing the answers of the mask (Quit is
// always allowed) and gives AnswerYes, AnswerNo or AnswerAlways. Quit ends
// the run (QuitRun) and does not return.
uint16_t Prompt(const PromptDevice& device, std::string_view question, uint16_t allowed);

// The question line: the question, " [", the words of the allowed answers in
// the order Yes, No, Always, Quit separated by "/", then "] ".
ShortString PromptLine(std::string_view question, uint16_t allowed);

// The answer bit of a key (Latin letters in both cases, the Cyrillic letters
// of code page 866, Esc for Quit), 0 for any other key.
uint16_t AnswerOfKey(uint8_t key);

}  // namespace kelvo
