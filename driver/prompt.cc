// The one-key questions.
#include "driver/prompt.h"

#include "editions/driver_texts.h"
#include "platform/dos.h"
#include "platform/run_error.h"

namespace kelvo {

namespace {

// The key codes of each answer, by bit number: Latin letters, then the
// capital and small Cyrillic letters De, En, Ve and Kha of code page 866.
struct AnswerKeys {
  uint16_t answer;
  uint8_t keys[5];
  int count;
};
constexpr AnswerKeys KeyTable[] = {
    {AnswerYes, {'Y', 'y', 0x84, 0xA4}, 4},
    {AnswerNo, {'N', 'n', 0x8D, 0xAD}, 4},
    {AnswerAlways, {'A', 'a', 0x82, 0xA2}, 4},
    {AnswerQuit, {0x1B, 'Q', 'q', 0x95, 0xE5}, 5},
};

// The word of an answer bit, from the edition's table (bit numbers 0 to 3).
const char* WordOf(uint16_t answer) {
  for (int bit = 0; bit < 4; ++bit)
    if (answer == (1u << bit)) return DriverText.answerWords[bit];
  return "";
}

}  // namespace

PromptDevice ConsoleQuestions() { return PromptDevice{dos::ReadKey, dos::WriteConsole}; }

uint16_t AnswerOfKey(uint8_t key) {
  for (const AnswerKeys& entry : KeyTable)
    for (int i = 0; i < entry.count; ++i)
      if (entry.keys[i] == key) return entry.answer;
  return 0;
}

ShortString PromptLine(std::string_view question, uint16_t allowed) {
  ShortString line(question);
  line += " [";
  bool first = true;
  for (int bit = 0; bit < 4; ++bit) {
    if ((allowed & (1u << bit)) == 0) continue;
    if (!first) line += '/';
    line += DriverText.answerWords[bit];
    first = false;
  }
  line += "] ";
  return line;
}

uint16_t Prompt(const PromptDevice& device, std::string_view question, uint16_t allowed) {
  allowed |= AnswerQuit;
  const ShortString line = PromptLine(question, allowed);
  // What went to standard output before the question comes first on screen.
  dos::FlushOut();
  uint16_t answer;
  for (;;) {
    device.write(line);
    answer = AnswerOfKey(device.readKey());
    if (answer != 0 && (allowed & answer) != 0) break;
    device.write("\x07\r");
  }
  ShortString shown("\r");
  for (int i = 0; i < 66; ++i) shown += ' ';
  shown += '(';
  shown += WordOf(answer);
  shown += ")\r";
  device.write(shown);
  if (answer == AnswerQuit) QuitRun();
  return answer;
}

}  // namespace kelvo
