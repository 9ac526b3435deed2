// The overwrite and create-directory questions.
#include "commands/entry_questions.h"

#include "archive/safe_name.h"
#include "platform/dos.h"
#include "select/strings.h"

namespace kelvo {

namespace {
// Turns the answer to one question into a go-ahead, or into a line naming the entry passed over.
constexpr int QuestionNameWidth = 13;
}  // namespace

bool ConfirmEntry(const PromptDevice& questions, const ShortString& subject, const char* question,
                  const char* skipped, const ShortString& entryName, bool& alwaysYes) {
  ShortString text = PadRight(ShortString(Printable(subject)), ' ', QuestionNameWidth);
  text += question;
  uint16_t answer = Prompt(questions, text, AnswerYes | AnswerNo | AnswerAlways);
  if (answer == AnswerAlways) alwaysYes = true;
  // Always consents to this entry too; the flag set above spares later questions only where
  // callers test it before asking.
  if (answer != AnswerNo) return true;
  dos::WriteOut(skipped);
  dos::WriteOut(Printable(entryName));
  dos::WriteOut("\n");
  return false;
}

}  // namespace kelvo
