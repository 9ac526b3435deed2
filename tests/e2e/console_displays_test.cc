// The console displays of the archiver end to end. On a terminal the
// progress bar, the percentage of /p and the directories of a recursive
// selection are drawn in place, with backspaces and carriage returns.
// Without a terminal the console is standard error, most often a log file:
// it then gets whole lines only (the selection's count, the questions), and
// no frame of a display.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"

namespace kelvo::e2e {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

const std::string FullCell = "█";
const std::string ShadeCell = "▒";

// 70000 bytes without a line feed (so not text): three blocks of input,
// 70000 / 4094 + 1 = 18 cells.
constexpr size_t BigSize = 70000;
constexpr int BigCells = 18;

std::string BinaryBytes(size_t size) {
  std::string bytes;
  uint32_t state = 12345;
  for (size_t i = 0; i < size; ++i) {
    state = state * 1103515245u + 12345u;
    bytes += char('a' + (state >> 16) % 8);
  }
  return bytes;
}

std::string Backspaces(int n) { return std::string(size_t(n), '\b'); }

// One frame of the bar: `filled` full cells of `cells`, then back to its start.
std::string BarFrame(int filled, int cells) {
  std::string frame;
  for (int i = 0; i < cells; ++i) frame += i < filled ? FullCell : ShadeCell;
  return frame + Backspaces(cells);
}

// Control characters made visible, for the failure messages.
std::string Visible(const std::string& text) {
  std::string shown;
  for (char c : text) {
    if (c == '\b') shown += "^H";
    else if (c == '\r') shown += "^M";
    else shown += c;
  }
  return shown;
}

class ConsoleDisplayTest : public E2ETest {
 protected:
  void SetUp() override {
    Dir().WriteFile("BIG.BIN", BinaryBytes(BigSize));
    // For the recursive selection: two files below ONE, one of them in a
    // directory whose text is too long for the 32-column field.
    Dir().WriteFile("ONE/A.TXT", "a\n");
    Dir().WriteFile("ONE/" + std::string(40, 'L') + "/B.TXT", "b\n");
    Dir().WriteFile("TOP.TXT", "top\n");
  }
  RunResult Kelvo(const std::string& program, std::vector<std::string> args,
                  std::optional<std::string> input = std::nullopt, bool terminal = false) {
    RunResult r = Run(program, {.args = std::move(args), .input = std::move(input),
                                .terminal = terminal});
    EXPECT_EQ(r.status, 0) << PrintToString(r);
    EXPECT_FALSE(r.timedOut);
    return r;
  }
  static std::string PrintToString(const RunResult& r) { return ::testing::PrintToString(r); }
};

// Without a terminal nothing is drawn: the console holds the lines that are
// meant to stay, exactly, and none of the frames of the bar, the percentage
// or the selection's directories.
TEST_F(ConsoleDisplayTest, WithoutATerminalTheConsoleGetsLinesOnly) {
  const std::string kelvo = RequireProgram("kelvo");
  ASSERT_FALSE(kelvo.empty());
  Kelvo(kelvo, {"a", "ARC", "BIG.BIN"});
  const std::string question =
      "BIG.BIN" + std::string(6, ' ') + " File Exist.Overwrite? [Yes/No/Always/Quit] ";
  struct Case {
    std::string program;
    std::vector<std::string> args;
    std::optional<std::string> input;
    std::string console;
  };
  std::vector<Case> cases = {
      {kelvo, {"a", "NEW", "BIG.BIN"}, std::nullopt, ""},
      {kelvo, {"a", "/p", "PCT", "BIG.BIN"}, std::nullopt, ""},
      {kelvo, {"t", "ARC"}, std::nullopt, ""},
      {kelvo, {"t", "/p", "ARC"}, std::nullopt, ""},
      // The question still asks, and the answer shows; the extraction that
      // follows draws nothing.
      {kelvo, {"x", "ARC"}, "y", question + "\r" + std::string(66, ' ') + "(Yes)\r"},
      // The count of a recursive selection stays, as a line of its own.
      {kelvo, {"a", "/r", "TREE", "*.TXT"}, std::nullopt, "Selected 3 file(s).\n"},
      {kelvo, {"a", "/r", "/p", "TREE2", "*.TXT", "BIG.BIN"}, std::nullopt,
       "Selected 4 file(s).\n"},
  };
  const std::string russian = ProgramPath("kelvo-ru");
  if (!russian.empty())
    cases.push_back({russian, {"a", "/r", "TREE3", "*.TXT"}, std::nullopt,
                     "Собрано 3 файла(ов).\n"});
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    RunResult r = Kelvo(c.program, c.args, c.input);
    EXPECT_EQ(Visible(r.console), Visible(c.console));
    EXPECT_THAT(r.console, Not(HasSubstr(FullCell)));
    EXPECT_THAT(r.console, Not(HasSubstr(ShadeCell)));
    EXPECT_THAT(r.console, Not(HasSubstr("\b")));
  }
  // The entry lines on standard output are whole as before.
  EXPECT_THAT(Kelvo(kelvo, {"a", "/p", "PCT2", "BIG.BIN"}).out,
              ::testing::ContainsRegex("\nAdding: BIG.BIN       [ 0-9.]{4}%  \n"));
}

// On a terminal the displays are drawn exactly as ever: for 70000 bytes
// of input the encoder shows three steps per block of 32752, and the full
// bar is erased again.
TEST_F(ConsoleDisplayTest, OnATerminalTheBarIsDrawnInPlace) {
  if (!TerminalAvailable()) GTEST_SKIP() << "no pseudo-terminals here";
  RunResult r = Kelvo(RequireProgram("kelvo"), {"a", "ARC", "BIG.BIN"}, std::nullopt, true);
  std::string expected;
  for (int filled : {0, 3, 6, 8, 11, 14, 17, 17, 18, 18}) expected += BarFrame(filled, BigCells);
  expected += std::string(BigCells, ' ') + Backspaces(BigCells);
  EXPECT_EQ(Visible(r.terminal), Visible(expected));
}

TEST_F(ConsoleDisplayTest, OnATerminalThePercentageIsDrawnInPlace) {
  if (!TerminalAvailable()) GTEST_SKIP() << "no pseudo-terminals here";
  RunResult r =
      Kelvo(RequireProgram("kelvo"), {"a", "/p", "ARC", "BIG.BIN"}, std::nullopt, true);
  std::string expected;
  for (const char* shown :
       {"   0%", "  16%", "  31%", "  47%", "  62%", "  78%", "  94%", "  96%", "  98%", " 100%"})
    expected += shown + Backspaces(5);
  EXPECT_EQ(Visible(r.terminal), Visible(expected));
}

// Each directory searched is shown in a 32-column field and overwritten by
// the next (a text of 32 characters or more is not shown); the count then
// overwrites the line.
TEST_F(ConsoleDisplayTest, OnATerminalTheSelectionShowsEachDirectoryInPlace) {
  if (!TerminalAvailable()) GTEST_SKIP() << "no pseudo-terminals here";
  RunResult r = Kelvo(RequireProgram("kelvo"), {"a", "/r", "ARC", "*.TXT"}, std::nullopt, true);
  auto field = [](const std::string& s) {
    return s + std::string(32 - s.size(), ' ') + Backspaces(32);
  };
  const std::string selection = "Selecting file(s): " + field("*.TXT") + field("ONE\\*.TXT") +
                                "\rSelected 3 file(s)." + std::string(25, ' ') + "\n";
  EXPECT_EQ(Visible(r.terminal.substr(0, r.terminal.find('\n') + 1)), Visible(selection));
  // Then the three files' bars of one cell each, drawn and erased.
  std::string bars;
  for (int file = 0; file < 3; ++file) bars += BarFrame(0, 1) + BarFrame(1, 1) + " " + Backspaces(1);
  EXPECT_EQ(Visible(r.terminal.substr(selection.size())), Visible(bars));
}

}  // namespace
}  // namespace kelvo::e2e
