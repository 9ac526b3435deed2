// A one-key question of the archiver end to end: extracting over an existing
// file asks "File Exist.Overwrite?" on the console, through a terminal key
// by key, and without a terminal from standard input (Esc at its end); and
// a break while it waits for the key.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>

#include "tests/e2e/harness.h"

namespace kelvo::e2e {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

const std::string Archived = "the text that was archived\r\nsecond line\r\n";
const std::string OnDisk = "changed on disk\n";
const std::string Question =
    "A.TXT" + std::string(8, ' ') + " File Exist.Overwrite? [Yes/No/Always/Quit] ";

std::string Shown(const std::string& word) {
  return "\r" + std::string(66, ' ') + "(" + word + ")\r";
}

class OverwriteTest : public E2ETest {
 protected:
  // ARC.KLV holding A.TXT, and a different A.TXT on disk.
  void SetUp() override {
    Dir().WriteFile("A.TXT", Archived);
    RunResult made = Run(RequireProgram("kelvo"), {.args = {"a", "ARC", "A.TXT"}});
    ASSERT_TRUE(Dir().Exists("ARC.KLV")) << ::testing::PrintToString(made);
    Dir().WriteFile("A.TXT", OnDisk);
  }
};

struct KeyCase {
  std::string name;    // of the test case
  std::string key;     // as the terminal sends it (UTF-8)
  std::string answer;  // the word shown
  bool overwritten;
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class OverwriteKeyTest : public OverwriteTest,
                         public ::testing::WithParamInterface<KeyCase> {};

TEST_P(OverwriteKeyTest, AnswerFromTheTerminal) {
  const KeyCase& c = GetParam();
  RunResult r = RunScript(RequireProgram("kelvo"),
                          {.args = {"e", "ARC"}, .terminal = true},
                          {Expect(Question), Key(c.key)});
  // Quit ends the run with status 1; every other answer lets it complete.
  EXPECT_EQ(r.status, c.answer == "Quit" ? 1 : 0);
  EXPECT_FALSE(r.timedOut);
  EXPECT_TRUE(r.terminalCooked) << "the terminal is given back as it was";
  EXPECT_THAT(r.terminal, HasSubstr(Question + Shown(c.answer)));
  EXPECT_THAT(r.out, Not(HasSubstr("Overwrite?"))) << "questions go to the console";
  EXPECT_EQ(Dir().ReadFile("A.TXT"), c.overwritten ? Archived : OnDisk);
  if (c.answer == "No") {
    EXPECT_THAT(r.out, HasSubstr("Skiped A.TXT\n"));
  } else {
    EXPECT_THAT(r.out, Not(HasSubstr("Skiped")));
  }
  // Quit is a normal end: no error message, then the time line.
  EXPECT_THAT(r.out, Not(HasSubstr("Program canceled.")));
  EXPECT_THAT(r.out, Not(HasSubstr("Run-Time error")));
  ASSERT_FALSE(Lines(r.out).empty());
  EXPECT_THAT(Lines(r.out).back(), testing::StartsWith("Time of work: "));
}

INSTANTIATE_TEST_SUITE_P(
    Keys, OverwriteKeyTest,
    ::testing::Values(KeyCase{"y", "y", "Yes", true}, KeyCase{"N", "N", "No", false},
                      KeyCase{"a", "a", "Always", true}, KeyCase{"q", "q", "Quit", false},
                      KeyCase{"Esc", "\x1b", "Quit", false},
                      KeyCase{"CyrillicDe", "д", "Yes", true},
                      KeyCase{"CyrillicCapitalEn", "Н", "No", false}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return info.param.name; });

TEST_F(OverwriteTest, RefusedKeyBeepsAndAsksAgain) {
  RunResult r = RunScript(RequireProgram("kelvo"),
                          {.args = {"e", "ARC"}, .terminal = true},
                          {Expect(Question), Key("z"), Expect(Question), Key("y")});
  EXPECT_THAT(r.terminal, HasSubstr(Question + "\a\r" + Question + Shown("Yes")));
  EXPECT_EQ(Dir().ReadFile("A.TXT"), Archived);
}

// A break while the question waits for its key ends the run as RunError 255:
// the message, the time line, status 255, the terminal given back cooked, and
// nothing extracted. Ctrl-C typed as a key counts as a break too.
struct BreakCase {
  std::string name;
  int sig;  // 0: type Ctrl-C instead
};

void PrintTo(const BreakCase& c, std::ostream* os) { *os << c.name; }

class OverwriteBreakTest : public OverwriteTest,
                           public ::testing::WithParamInterface<BreakCase> {};

TEST_P(OverwriteBreakTest, BreakAtTheQuestion) {
  Session s(RequireProgram("kelvo"), InDir({.args = {"e", "ARC"}, .terminal = true}));
  ASSERT_TRUE(s.WaitFor(Question));
  ASSERT_TRUE(s.WaitForKeyRead());
  if (GetParam().sig != 0) {
    s.Signal(GetParam().sig);
  } else {
    s.Send("\x03");
  }
  RunResult r = s.Finish(10);
  EXPECT_EQ(r.status, 255);
  EXPECT_FALSE(r.timedOut);
  EXPECT_TRUE(r.terminalCooked);
  std::vector<std::string> lines = Lines(r.out);
  ASSERT_GE(lines.size(), 2u) << r.out;
  EXPECT_EQ(lines[lines.size() - 2], "Program canceled.");
  EXPECT_THAT(lines.back(), testing::StartsWith("Time of work: "));
  EXPECT_EQ(Dir().ReadFile("A.TXT"), OnDisk);
}

INSTANTIATE_TEST_SUITE_P(Breaks, OverwriteBreakTest,
                         ::testing::Values(BreakCase{"SIGINT", SIGINT},
                                           BreakCase{"SIGTERM", SIGTERM},
                                           BreakCase{"SIGHUP", SIGHUP},
                                           BreakCase{"CtrlC", 0}),
                         [](const ::testing::TestParamInfo<BreakCase>& info) {
                           return info.param.name;
                         });

// Without a terminal the question goes to standard error and the key comes
// from standard input; at its end the key is Esc, so the run never hangs.
TEST_F(OverwriteTest, WithoutATerminalKeysComeFromStandardInput) {
  RunResult r = Run(RequireProgram("kelvo"), {.args = {"e", "ARC"}, .input = "n"});
  EXPECT_THAT(r.err, HasSubstr(Question + Shown("No")));
  EXPECT_THAT(r.out, HasSubstr("Skiped A.TXT\n"));
  EXPECT_EQ(Dir().ReadFile("A.TXT"), OnDisk);

  r = Run(RequireProgram("kelvo"), {.args = {"e", "ARC"}});
  EXPECT_FALSE(r.timedOut);
  EXPECT_THAT(r.err, HasSubstr(Question + Shown("Quit")));
  EXPECT_EQ(Dir().ReadFile("A.TXT"), OnDisk);
}

}  // namespace
}  // namespace kelvo::e2e
