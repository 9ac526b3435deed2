// The one-key questions: the line, the keys, the refusal and the answer.
#include "driver/prompt.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "platform/run_error.h"

namespace kelvo {
namespace {

// Calls the prompt functions in-process, with a device whose key source and output are the two
// fakes below. The fakes are free functions, so they share their state with the tests through
// these globals. A test fills Keys, calls Prompt, then checks the result and everything gathered
// in Written.
std::deque<uint8_t> Keys;
std::string Written;

uint8_t FakeKey() {
  // Taking the front of an empty deque is undefined. Esc also makes a Prompt that reads more keys
  // than the test gave end with Quit instead of asking forever.
  if (Keys.empty()) return 0x1B;  // as at the end of input
  uint8_t k = Keys.front();
  Keys.pop_front();
  return k;
}
void FakeWrite(std::string_view text) { Written += text; }

class PromptTest : public testing::Test {
 protected:
  void SetUp() override {
    Keys.clear();
    Written.clear();
  }
  // The questions read the keys given and write into Written.
  const PromptDevice device_{FakeKey, FakeWrite};
};

const std::string Shown(const std::string& word) {
  return "\r" + std::string(66, ' ') + "(" + word + ")\r";
}

TEST(PromptLine, ListsTheAllowedWordsInOrder) {
  // PromptLine is given the Quit bit explicitly, while the Prompt tests below leave it out of the
  // mask and still see Quit offered.
  EXPECT_EQ(PromptLine("Volume is full.New volume?", 7 | AnswerQuit).str(),
            "Volume is full.New volume? [Yes/No/Always/Quit] ");
  EXPECT_EQ(PromptLine("Extract files?", 3 | AnswerQuit).str(), "Extract files? [Yes/No/Quit] ");
  EXPECT_EQ(PromptLine("Go?", AnswerAlways | AnswerQuit).str(), "Go? [Always/Quit] ");
}

TEST(AnswerOfKey, LatinAndCyrillicLettersAndEsc) {
  // An answer of 0 means the key stands for no answer. 0xA5 and 0x94 sit right beside the accepted
  // 0xA4 and 0x95, so a range that is one too wide fails here.
  struct { uint8_t key; uint16_t answer; } cases[] = {
      {'Y', AnswerYes},    {'y', AnswerYes},    {0x84, AnswerYes},    {0xA4, AnswerYes},
      {'N', AnswerNo},     {'n', AnswerNo},     {0x8D, AnswerNo},     {0xAD, AnswerNo},
      {'A', AnswerAlways}, {'a', AnswerAlways}, {0x82, AnswerAlways}, {0xA2, AnswerAlways},
      {0x1B, AnswerQuit},  {'Q', AnswerQuit},   {'q', AnswerQuit},    {0x95, AnswerQuit},
      {0xE5, AnswerQuit},  {0, 0},              {'\r', 0},            {' ', 0},
      {'x', 0},            {0xA5, 0},           {0x94, 0},
  };
  for (auto c : cases) EXPECT_EQ(AnswerOfKey(c.key), c.answer) << int(c.key);
}

TEST_F(PromptTest, AnswerIsShownFromColumn67AndReturned) {
  Keys = {'y'};
  EXPECT_EQ(Prompt(device_, "Volume is full.New volume?", 7), AnswerYes);
  EXPECT_EQ(Written, "Volume is full.New volume? [Yes/No/Always/Quit] " + Shown("Yes"));
}

TEST_F(PromptTest, RefusedKeyBeepsAndAsksAgain) {
  // With mask 3, 'A' is a known answer that is not allowed and 0 is no answer at all; both get the
  // same beep and repeated question.
  Keys = {'A', 0, 0xAD};
  EXPECT_EQ(Prompt(device_, "Extract files?", 3), AnswerNo);
  const std::string line = "Extract files? [Yes/No/Quit] ";
  EXPECT_EQ(Written, line + "\a\r" + line + "\a\r" + line + Shown("No"));
}

TEST_F(PromptTest, QuitEndsTheRunNormally) {
  // The casts give the list a single element type; a char beside an int would not compile here.
  for (uint8_t key : {uint8_t('q'), uint8_t(0x1B), uint8_t(0xE5)}) {
    Keys = {key};
    // SetUp runs once per test, not per key, so the previous key's output has to go.
    Written.clear();
    try {
      Prompt(device_, "Overwrite?", 7);
      ADD_FAILURE() << "Prompt returned after Quit";
    } catch (const RunErrorSignal& e) {
      // A normal end for the exit handler, told apart as the Quit answer.
      EXPECT_EQ(e.code, 0);
      EXPECT_TRUE(e.quit);
    }
    EXPECT_EQ(Written, "Overwrite? [Yes/No/Always/Quit] " + Shown("Quit"));
  }
}

TEST_F(PromptTest, QuitIsAllowedWhateverTheMask) {
  // Mask 0 allows no answer of its own, so even 'y' is refused.
  Keys = {'y', 'Q'};
  EXPECT_THROW(Prompt(device_, "Stop?", 0), RunErrorSignal);
  EXPECT_EQ(Written, "Stop? [Quit] \a\rStop? [Quit] " + Shown("Quit"));
}

}  // namespace
}  // namespace kelvo
