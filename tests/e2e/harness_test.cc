// Tests of the end-to-end helper itself, run against the probe program
// (probe.cc) so that they do not depend on the state of the archiver.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <gmock/gmock.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/e2e/harness.h"

namespace kelvo::e2e {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The fixture tests start the probe with a list of actions and compare its exit status, ending
// signal and captured streams with what those actions must produce. Run covers a plain run,
// RunScript adds a fixed list of steps, and Session lets a test mix waits, keys and signals itself
// before Finish collects the result. Failures that the helper has to report are caught by
// EXPECT_NONFATAL_FAILURE, so there a reported failure is the passing outcome. The TempDir and
// text tests start no program.
const std::string Probe = E2E_PROBE;

// True while a process of that id exists and is not a zombie.
bool Alive(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  if (!stat) return false;
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  // The command name stands in parentheses and may itself contain spaces or ")", so the search
  // runs from the end. In "12 (a) b) S 1" the last ")" is followed by a space and then the state
  // letter.
  size_t paren = text.rfind(')');
  return paren != std::string::npos && paren + 2 < text.size() && text[paren + 2] != 'Z';
}

// Resolves symbolic links, because the probe reports getcwd(), which has none. A path that cannot
// be resolved comes back unchanged.
std::string RealPath(const std::string& p) {
  char buf[PATH_MAX];
  return realpath(p.c_str(), buf) ? buf : p;
}

class HarnessTest : public E2ETest {};

// ---- Without a terminal ------------------------------------------------------

TEST_F(HarnessTest, SeparatesStdoutStderrAndStatus) {
  RunResult r = Run(Probe, {.args = {"out", "one\n", "err", "two\n", "out", "three\n",
                                     "exit", "7"}});
  EXPECT_EQ(r.status, 7);
  EXPECT_EQ(r.signal, 0);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.out, "one\nthree\n");
  EXPECT_EQ(r.err, "two\n");
}

TEST_F(HarnessTest, NoTerminalSendsTheConsoleToStderrAndRunsInTheScratchDir) {
  RunResult r = Run(Probe, {.args = {"con", "question? ", "report"}});
  EXPECT_EQ(r.status, 0);
  // With no terminal the probe cannot open /dev/tty and writes console text to descriptor 2, so
  // the same text is expected in both console and err.
  EXPECT_EQ(r.console, "question? ");
  EXPECT_EQ(r.err, "question? ");
  EXPECT_EQ(r.terminal, "");
  EXPECT_EQ(r.out, "tty=0 stdin-tty=0 sigint=dfl cwd=" + RealPath(Dir().Path()) + "\n");
}

TEST_F(HarnessTest, InputIsGivenBytesThenEnd) {
  // "line" reads byte by byte and stops at the newline, leaving "yz" for the keys: y is 79, z is
  // 7A, and the third read meets the end of input and yields Esc, 1B.
  RunResult r = Run(Probe, {.args = {"line", "key", "key", "key"}, .input = "abc\nyz"});
  EXPECT_EQ(r.out, "line=abc\nkey=79\nkey=7A\nkey=1B\n");
  // Without input, standard input is at its end at once.
  r = Run(Probe, {.args = {"cat", "out", "done"}});
  EXPECT_EQ(r.out, "done");
}

TEST_F(HarnessTest, LargeInputAndOutputDoNotDeadlock) {
  std::string big(3 << 20, 'q');
  // "cat" writes while it is still reading, so 3 MiB fills the pipes in both directions unless
  // output is drained while input is being fed. "flood" then adds 1000000 bytes to stdout and as
  // many to stderr, the console here.
  RunResult r = Run(Probe, {.args = {"cat", "flood", "1000000"}, .input = big});
  EXPECT_EQ(r.out.size(), big.size() + 1000000);
  EXPECT_EQ(r.err.size(), 1000000u);
}

TEST_F(HarnessTest, ExtraEnvironment) {
  // HOME is normally inherited already, so this checks that an entry replaces a value as well as
  // adding one.
  RunResult r = Run(Probe, {.args = {"env", "KELVO_E2E_X", "env", "HOME"},
                            .env = {"KELVO_E2E_X=1", "HOME=/nowhere"}});
  EXPECT_EQ(r.out, "KELVO_E2E_X=1\nHOME=/nowhere\n");
}

TEST_F(HarnessTest, SignalDispositionsAreResetForTheChild) {
  // A test process started in the background has SIGINT ignored; the child
  // must still be interruptible.
  auto old = std::signal(SIGINT, SIG_IGN);
  RunResult r = Run(Probe, {.args = {"report"}});
  // Restored before the check, so that the ignored SIGINT does not carry over into later tests in
  // this process.
  std::signal(SIGINT, old);
  EXPECT_THAT(r.out, HasSubstr("sigint=dfl"));
}

TEST_F(HarnessTest, ProgramThatCannotRunFails) {
  RunResult r;
  EXPECT_NONFATAL_FAILURE(r = Run(Dir().PathOf("missing"), {}), "cannot run");
  EXPECT_EQ(r.status, 127);
  // Here the program exists but its working directory does not; this must be reported like a
  // missing program.
  EXPECT_NONFATAL_FAILURE(r = Run(Probe, {.cwd = Dir().PathOf("nodir")}),
                          "cannot run");
}

// ---- Timeouts and clean-up ------------------------------------------------------

TEST_F(HarnessTest, TimeoutKillsAndFails) {
  auto start = std::chrono::steady_clock::now();
  RunResult r;
  // "ignore" makes the probe deaf to SIGINT and SIGTERM, so only SIGKILL can end the 100 second
  // sleep. Text written before the kill must still be returned.
  EXPECT_NONFATAL_FAILURE(
      r = Run(Probe, {.args = {"ignore", "out", "partial", "sleep", "100"},
                      .timeout = 0.5}),
      "timed out");
  EXPECT_TRUE(r.timedOut);
  EXPECT_EQ(r.signal, SIGKILL);
  EXPECT_EQ(r.out, "partial");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_F(HarnessTest, DescendantHoldingOutputIsKilled) {
  std::string pidFile = Dir().PathOf("pid");
  RunResult r;
  // The probe itself ends normally after writing "x", but its forked child inherited standard
  // output and keeps it open, so the end of output never comes by itself.
  EXPECT_NONFATAL_FAILURE(
      r = Run(Probe, {.args = {"orphan", pidFile, "out", "x"}, .timeout = 0.5}),
      "descendant");
  EXPECT_EQ(r.out, "x");
  pid_t pid = std::atoi(Dir().ReadFile("pid").c_str());
  // atoi gives 0 for unreadable text, and Alive(0) is false, so without this check the test could
  // pass without having found a descendant.
  ASSERT_GT(pid, 0);
  // The descendant is not a child of this process and cannot be waited for, so its end is polled
  // for up to 200 × 10 ms, or 2 seconds.
  for (int i = 0; i < 200 && Alive(pid); ++i) usleep(10000);
  EXPECT_FALSE(Alive(pid));
}

TEST_F(HarnessTest, SessionDestructorKillsAndReaps) {
  pid_t pid;
  {
    Session s(Probe, InDir({.args = {"ignore", "sleep", "100"}}));
    pid = s.Pid();
    EXPECT_TRUE(s.Running());
  }
  // Reaped: not even a zombie is left, so the id no longer names our child.
  EXPECT_FALSE(Alive(pid));
  // -1 means there is no such child. 0 would mean it still runs, and the pid itself that it had
  // been left unreaped.
  EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), -1);
}

TEST_F(HarnessTest, WaitForFailsWhenTheProgramEnds) {
  Session s(Probe, InDir({.args = {"con", "abc"}}));
  // Starts as true so that the later check proves WaitFor returned false.
  bool found = true;
  EXPECT_NONFATAL_FAILURE(found = s.WaitFor("never"), "the program ended");
  EXPECT_FALSE(found);
  EXPECT_EQ(s.Finish().status, 0);
}

TEST_F(HarnessTest, WaitForTimesOut) {
  Session s(Probe, InDir({.args = {"sleep", "100"}}));
  auto start = std::chrono::steady_clock::now();
  EXPECT_NONFATAL_FAILURE(s.WaitFor("never", 0.3), "timed out");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  s.Kill();
  // A session ended by Kill is reported as timed out, although Finish itself did not run into a
  // limit.
  EXPECT_TRUE(s.Finish().timedOut);
}

// ---- Signals ---------------------------------------------------------------------

TEST_F(HarnessTest, SignalAfterConsoleText) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    // "trap" comes before "con", so once "ready" is seen the handlers are installed and the signal
    // cannot hit the default action. The handler exits, hence a new session for each signal.
    Session s(Probe, InDir({.args = {"trap", "con", "ready", "pause"}}));
    ASSERT_TRUE(s.WaitFor("ready"));
    s.Signal(sig);
    RunResult r = s.Finish();
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, "caught " + std::to_string(sig) + "\n");
  }
}

TEST_F(HarnessTest, ScriptedSignalAfterDelay) {
  RunResult r = RunScript(Probe, {.args = {"trap", "out", "go", "pause"}},
                          {ExpectOut("go"), Sleep(0.2), Signal(SIGINT)});
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.out, "gocaught 2\n");
  // Without a handler the child dies of the signal.
  r = RunScript(Probe, {.args = {"out", "go", "pause"}}, {ExpectOut("go"), Signal(SIGTERM)});
  // A program that dies of a signal has no exit status; -1 stands for that, and signal holds the
  // number.
  EXPECT_EQ(r.status, -1);
  EXPECT_EQ(r.signal, SIGTERM);
}

TEST_F(HarnessTest, SignalToEndedProgramFails) {
  Session s(Probe, InDir({.args = {"out", "x"}}));
  s.Finish();
  EXPECT_NONFATAL_FAILURE(s.Signal(SIGINT), "has ended");
}

// ---- Through a pseudo-terminal ---------------------------------------------------

TEST_F(HarnessTest, TerminalIsTheControllingTerminal) {
  ASSERT_TRUE(TerminalAvailable());
  RunResult r = Run(Probe, {.args = {"report", "con", "┌─┐ on screen\n", "err", "e"},
                            .terminal = true});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "tty=1 stdin-tty=1 sigint=dfl cwd=" + RealPath(Dir().Path()) + "\n");
  EXPECT_EQ(r.terminal, "┌─┐ on screen\n");  // bytes as written: no CR added
  EXPECT_EQ(r.console, r.terminal);
  EXPECT_EQ(r.err, "e");
}

TEST_F(HarnessTest, TerminalWithGivenInput) {
  // Given input replaces only standard input: /dev/tty still opens (tty=1) while descriptor 0 is
  // no terminal (stdin-tty=0).
  RunResult r = Run(Probe, {.args = {"report", "line"}, .input = "typed\n",
                            .terminal = true});
  EXPECT_EQ(r.out, "tty=1 stdin-tty=0 sigint=dfl cwd=" + RealPath(Dir().Path()) +
                       "\nline=typed\n");
}

TEST_F(HarnessTest, AnswersQuestionsKeyByKey) {
  Session s(Probe, InDir({.args = {"con", "First? [Yes/No/Always/Quit] ", "key", "con",
                                   "\r", "con", "First? [Yes/No/Always/Quit] ", "key"},
                          .terminal = true}));
  // Waiting for the tail of the question means that it has been written completely before the
  // answer is sent.
  ASSERT_TRUE(s.WaitFor("[Yes/No/Always/Quit] "));
  s.Send("y");
  // The second appearance of the same text, not the first again.
  ASSERT_TRUE(s.WaitFor("[Yes/No/Always/Quit] "));
  s.Send("\x1b");
  RunResult r = s.Finish();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "key=79\nkey=1B\n");
  // Keys read in non-canonical mode without echo leave no trace on screen.
  EXPECT_EQ(r.terminal, "First? [Yes/No/Always/Quit] \rFirst? [Yes/No/Always/Quit] ");
}

TEST_F(HarnessTest, SendWaitsUntilTheKeyReadHasStarted) {
  // The question appears well before the program sets up its key read; a key
  // sent at once would be echoed by the cooked terminal.
  RunResult r = RunScript(Probe, {.args = {"con", "Q? ", "sleep", "0.3", "key"},
                                  .terminal = true},
                          {Expect("Q? "), Key("n")});
  EXPECT_EQ(r.out, "key=6E\n");
  EXPECT_EQ(r.terminal, "Q? ");
}

TEST_F(HarnessTest, ReportsWhetherTheTerminalWasLeftCooked) {
  RunResult r = RunScript(Probe, {.args = {"con", "Q? ", "key"}, .terminal = true},
                          {Expect("Q? "), Key("y")});
  // "key" puts the saved terminal mode back after its read, whereas "raw" below exits with the
  // changed mode in place.
  EXPECT_TRUE(r.terminalCooked);
  r = Run(Probe, {.args = {"raw"}, .terminal = true});
  EXPECT_FALSE(r.terminalCooked);
}

TEST_F(HarnessTest, WaitForKeyRead) {
  Session s(Probe, InDir({.args = {"con", "Q? ", "sleep", "0.2", "trap", "key"},
                          .terminal = true}));
  ASSERT_TRUE(s.WaitFor("Q? "));
  // "trap" runs before "key", so once the key read has begun the handler is sure to be installed.
  // It exits from within the read, and no "key=" line follows.
  EXPECT_TRUE(s.WaitForKeyRead());
  s.Signal(SIGINT);
  EXPECT_EQ(s.Finish().out, "caught 2\n");
  EXPECT_FALSE(s.WaitForKeyRead(0.1));  // ended
}

TEST_F(HarnessTest, TypeGoesToCookedLineInput) {
  RunResult r = RunScript(Probe, {.args = {"con", "Comment: ", "line"}, .terminal = true},
                          {Expect("Comment: "), Type("hello\n")});
  EXPECT_EQ(r.out, "line=hello\n");
  EXPECT_THAT(r.terminal, HasSubstr("Comment: hello"));  // echoed by the terminal
}

TEST_F(HarnessTest, FailedStepKillsAndFails) {
  RunResult r;
  // "other" never matches, so the first step fails after 0.3 seconds, the key is not sent, and the
  // result still holds what was on the terminal.
  EXPECT_NONFATAL_FAILURE(
      r = RunScript(Probe, {.args = {"con", "other", "sleep", "100"}, .terminal = true},
                    {Expect("Q? ", 0.3), Key("y")}),
      "timed out while waiting for the terminal");
  EXPECT_TRUE(r.timedOut);
  EXPECT_EQ(r.terminal, "other");
}

TEST_F(HarnessTest, LargeTerminalOutputDoesNotDeadlock) {
  RunResult r = Run(Probe, {.args = {"flood", "500000"}, .terminal = true});
  EXPECT_EQ(r.out.size(), 500000u);
  EXPECT_EQ(r.terminal.size(), 500000u);
}

TEST_F(HarnessTest, SignalWhileWaitingForAKey) {
  RunResult r = RunScript(Probe, {.args = {"trap", "con", "Q? ", "key"}, .terminal = true},
                          {Expect("Q? "), Signal(SIGINT)});
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.out, "caught 2\n");
}

TEST_F(HarnessTest, WithoutATerminalKeysCannotBeSent) {
  // The sleep keeps the program running, so that Send fails for want of a terminal and not because
  // the program has ended.
  Session s(Probe, InDir({.args = {"sleep", "0.1"}}));
  EXPECT_NONFATAL_FAILURE(s.Send("y"), "no terminal");
  s.Finish();
}

// ---- Scratch directory -------------------------------------------------------------

TEST(TempDirTest, FilesAndRemoval) {
  std::string path;
  {
    TempDir d;
    path = d.Path();
    EXPECT_EQ(d.List(), std::vector<std::string>{});
    // The explicit length keeps the bytes after the NUL, which a plain literal would lose. The
    // missing parent directories are created by the write.
    d.WriteFile("sub/deeper/A.TXT", std::string("a\0b\xff", 4));
    d.WriteFile("B.TXT", "x");
    EXPECT_EQ(d.ReadFile("sub/deeper/A.TXT"), std::string("a\0b\xff", 4));
    EXPECT_TRUE(d.Exists("sub/deeper"));
    EXPECT_FALSE(d.Exists("C.TXT"));
    // List names just the top level, while ListTree descends and marks directories with a trailing
    // slash.
    EXPECT_EQ(d.List(), (std::vector<std::string>{"B.TXT", "sub"}));
    EXPECT_EQ(d.ListTree(), (std::vector<std::string>{"B.TXT", "sub/", "sub/deeper/",
                                                      "sub/deeper/A.TXT"}));
    // The time is taken as local time, which is why it is read back with localtime_r; tm_year
    // counts from 1900, giving 93.
    d.SetMtime("B.TXT", 1993, 1, 5, 12, 30, 44);
    struct tm t {};
    time_t when = d.Mtime("B.TXT");
    localtime_r(&when, &t);
    EXPECT_EQ(t.tm_year, 93);
    EXPECT_EQ(t.tm_hour, 12);
    EXPECT_EQ(t.tm_sec, 44);
    // A read-only file in a read-only directory must not stop the removal.
    d.SetReadOnly("sub/deeper/A.TXT", true);
    struct stat st;
    ASSERT_EQ(stat(d.PathOf("sub/deeper/A.TXT").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0222, 0u);
    // Deleting an entry needs write permission on its directory, so the destructor has to cope
    // with this as well as with the read-only file.
    d.SetReadOnly("sub/deeper", true);
    EXPECT_NONFATAL_FAILURE(d.ReadFile("nothing"), "cannot read");
  }
  EXPECT_NE(access(path.c_str(), F_OK), 0);
}

TEST(TempDirTest, NamesAreShortLowerCaseAndDistinct) {
  TempDir a, b;
  EXPECT_NE(a.Path(), b.Path());
  std::string name = a.Path().substr(a.Path().rfind('/') + 1);
  EXPECT_EQ(name.size(), 10u);
  EXPECT_EQ(name.substr(0, 2), "kv");
  // The cast matters because isupper is undefined for negative char values.
  for (char c : name) EXPECT_FALSE(std::isupper(static_cast<unsigned char>(c)));
}

TEST(TempDirTest, KeepLeavesTheDirectory) {
  std::string path;
  setenv("KELVO_E2E_KEEP", "1", 1);
  {
    TempDir d;
    path = d.Path();
  }
  // Unset at once, so that later TempDirs, starting with the one below, are removed again.
  unsetenv("KELVO_E2E_KEEP");
  EXPECT_EQ(access(path.c_str(), F_OK), 0);
  TempDir cleanup;  // not the same directory; remove the kept one by hand
  std::filesystem::remove_all(path);
}

// ---- Texts ---------------------------------------------------------------------------

TEST(TextTest, Lines) {
  // Both line endings are stripped, the empty line in the middle is kept, and the last line counts
  // without a newline.
  EXPECT_EQ(Lines("a\r\nb\n\nc"), (std::vector<std::string>{"a", "b", "", "c"}));
  EXPECT_EQ(Lines("a\n"), (std::vector<std::string>{"a"}));
  EXPECT_EQ(Lines(""), (std::vector<std::string>{}));
}

TEST(TextTest, ScreenLinesApplyCarriageReturnAndBackspace) {
  // The shape of a question, its answer at column 67 and the next text.
  std::string text = "Q? [Yes/No] \a\rQ? [Yes/No] \r" + std::string(66, ' ') +
                     "(Yes)\rnext line\n 50%\b\b\b\b 99%\n┌─┐\b─";
  // The 66 spaces wipe the question and "(Yes)" follows them; "next line" then overwrites the
  // first 9 columns, leaving 57 spaces. Four backspaces return " 50%" to column 0 for " 99%". In
  // the last line one backspace steps over a whole character, not a byte.
  EXPECT_EQ(ScreenLines(text),
            (std::vector<std::string>{"next line" + std::string(57, ' ') + "(Yes)",
                                      " 99%", "┌──"}));
  // Columns counts characters: three box characters and "<v>" make 6, though they take 12 bytes in
  // UTF-8.
  EXPECT_EQ(Columns("┌──<v>"), 6u);
}

}  // namespace
}  // namespace kelvo::e2e
