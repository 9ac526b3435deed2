// The one-key questions through a real terminal and through standard input:
// raw keys, UTF-8 Cyrillic keys, the refused key, and Quit ending the run.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/e2e/harness.h"

namespace kelvo::e2e {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Runs the probe program with a mask as its last argument, feeds it keys and compares the console
// text byte for byte. The terminal tests drive a Session: they wait for the question, send a key,
// then let Finish collect the result. The other tests hand all input to Run at once.
const std::string Probe = PROMPT_PROBE;
// Mask 7 is Yes 1, No 2 and Always 4. Mask 3 drops Always, and Quit is offered although neither
// mask asks for it.
const std::string Line7 = "Volume is full.New volume? [Yes/No/Always/Quit] ";
const std::string Line3 = "Volume is full.New volume? [Yes/No/Quit] ";

std::string Shown(const std::string& word) {
  // The 66 blanks wipe the question, 48 characters for Line7, before the word is written.
  return "\r" + std::string(66, ' ') + "(" + word + ")\r";
}

class PromptE2E : public E2ETest {};

TEST_F(PromptE2E, TerminalKeyIsReadRawAndTheAnswerShownAtColumn67) {
  Session s(Probe, InDir({.args = {"a", "ARC", "7"}, .terminal = true}));
  ASSERT_TRUE(s.WaitFor(Line7));
  // No line feed follows, so the test passes only if the key is taken without Enter.
  s.Send("a");
  RunResult r = s.Finish();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.terminal, Line7 + Shown("Always"));
  EXPECT_THAT(r.out, HasSubstr("answer 4\n"));
  std::vector<std::string> screen = ScreenLines(r.terminal);
  ASSERT_FALSE(screen.empty());
  EXPECT_EQ(screen[0].find("(Always)"), Columns(std::string(66, ' ')));
}

TEST_F(PromptE2E, RefusedKeyBeepsAndAsksAgainThenCyrillicKeyAnswers) {
  Session s(Probe, InDir({.args = {"a", "ARC", "3"}, .terminal = true}));
  ASSERT_TRUE(s.WaitFor(Line3));
  s.Send("a");
  // The beep in the awaited text tells the second question from the first, so the next key goes
  // out only after the refusal.
  ASSERT_TRUE(s.WaitFor("\a\r" + Line3));
  s.Send("\u043D");  // н: No
  RunResult r = s.Finish();
  EXPECT_EQ(r.terminal, Line3 + "\a\r" + Line3 + Shown("No"));
  EXPECT_THAT(r.out, HasSubstr("answer 2\n"));
}

TEST_F(PromptE2E, QuitAndEscEndTheRunWithoutAnErrorAndWithStatus1) {
  for (std::string key : {"q", "\x1b", "\u0425"}) {  // q, Esc, Х
    Session s(Probe, InDir({.args = {"a", "ARC", "7"}, .terminal = true}));
    ASSERT_TRUE(s.WaitFor(Line7));
    s.Send(key);
    RunResult r = s.Finish();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.terminal, Line7 + Shown("Quit"));
    std::vector<std::string> lines = Lines(r.out);
    // Just the banner and the time: neither an answer line nor an error message may appear.
    ASSERT_EQ(lines.size(), 2u) << r.out;
    EXPECT_THAT(lines[0], HasSubstr("KelVo 1.0Beta"));
    EXPECT_THAT(lines[1], HasSubstr("Time of work: "));
  }
}

TEST_F(PromptE2E, WithoutATerminalKeysComeFromStandardInput) {
  RunResult r = Run(Probe, {.args = {"a", "ARC", "7"}, .input = "xY"});
  EXPECT_EQ(r.console, Line7 + "\a\r" + Line7 + Shown("Yes"));
  EXPECT_THAT(r.out, HasSubstr("answer 1\n"));
}

TEST_F(PromptE2E, EndOfInputIsEscSoTheQuestionNeverHangs) {
  RunResult r = Run(Probe, {.args = {"a", "ARC", "7"}, .input = ""});
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.console, Line7 + Shown("Quit"));
  EXPECT_THAT(r.out, Not(HasSubstr("answer")));
}

}  // namespace
}  // namespace kelvo::e2e
