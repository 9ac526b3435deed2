// End-to-end test helper: runs a built program as a child process in a fresh
// scratch directory and captures what it writes, with or without a terminal.
//
// ---- Quick start -------------------------------------------------------------
//
//   #include "tests/e2e/harness.h"
//   using namespace kelvo::e2e;
//
//   class AddTest : public E2ETest {};          // fixture: Dir() is fresh per test
//
//   TEST_F(AddTest, AddsOneFile) {
//     Dir().WriteFile("A.TXT", "hello\n");
//     RunResult r = Run(ProgramPath("kelvo"), {.args = {"a", "ARC", "A.TXT"}});
//     EXPECT_EQ(r.status, 0);
//     EXPECT_THAT(r.out, testing::HasSubstr("Added "));
//     EXPECT_TRUE(Dir().Exists("ARC.KLV"));
//   }
//
//   TEST_F(ExtractTest, AsksBeforeOverwriting) {            // through a terminal
//     Session s(ProgramPath("kelvo"), {.args = {"e", "ARC"}, .terminal = true,
//                                      .cwd = Dir().Path()});
//     ASSERT_TRUE(s.WaitFor("[Yes/No/Always/Quit] "));
//     s.Send("y");
//     RunResult r = s.Finish();
//     EXPECT_THAT(r.console, testing::HasSubstr("(Yes)"));
//   }
//
//   // As a script (in an E2ETest, Run and RunScript work in Dir()): answer
//   // No to the first question, interrupt at the second. A step that fails
//   // kills the child and fails the test.
//   RunResult r = RunScript(ProgramPath("kelvo"),
//                           {.args = {"e", "ARC"}, .terminal = true},
//                           {Expect("[Yes/No/Always/Quit] "), Key("n"),
//                            Expect("[Yes/No/Always/Quit] "), Signal(SIGINT)});
//
// CMake: kelvo_test(<name> SOURCES ... LIBS e2e_harness). The library depends
// on the kelvo and kelvosfx targets, so building the test builds them first.
//
// ---- Programs ----------------------------------------------------------------
//
// ProgramPath(name): the full path of a program of this build, looked up under
//   KELVO_BUILD_DIR (programs/<name>, then <name>, then bin/<name>); "" when it
//   has not been built. RequireProgram(name) is the same but fails the current
//   test (and returns "") when it is missing.
//
// ---- Running -----------------------------------------------------------------
//
// TerminalAvailable(): pseudo-terminals can be made here (for a GTEST_SKIP on
//   a machine without them; terminal mode fails the test otherwise).
//
// RunOptions (aggregate, use designated initialisers):
//   args      words after the program name, passed as given (UTF-8).
//   input     std::nullopt: standard input is /dev/null without a terminal and
//             the terminal itself with one; a string: standard input is a pipe
//             that gets exactly these bytes and then end of input.
//   terminal  false: the child runs in a new session without a controlling
//             terminal (opening /dev/tty fails, so the console goes to
//             standard error); standard output and standard error are two
//             separate pipes.
//             true: the child gets a pseudo-terminal as its controlling
//             terminal (80x25, output processing off so the text is exactly
//             the bytes written, input in cooked mode until the child changes
//             it); standard output and standard error are still pipes, and
//             what the child writes to /dev/tty is read from the master.
//   cwd       working directory; "" means the current one of the test process
//             (E2ETest::Run fills in Dir().Path()).
//   timeout   seconds for the whole run; on expiry the child's process group
//             is killed with SIGKILL, RunResult::timedOut is set and the test
//             fails. Multiplied by KELVO_E2E_TIMEOUT_SCALE when that is set.
//   env       extra "NAME=value" entries on top of the test's environment.
//
// RunResult:
//   status    exit status (0-255), or -1 when the child was ended by a signal
//             or never ran.
//   signal    the signal that ended the child, 0 when it exited.
//   timedOut  the run hit its timeout (or a script step failed) and was killed.
//   out       everything written to standard output.
//   err       everything written to standard error.
//   terminal  everything written to the terminal (terminal mode only).
//   console   what went to the console: `terminal` in terminal mode, `err`
//             without a terminal.
//   terminalCooked  terminal mode: the child left the terminal in canonical
//             mode with echo (as a shell expects it back); false when it left
//             it raw, and always false without a terminal.
//
// Run(program, options)      run to the end; returns the RunResult.
// RunScript(program, options, steps)  run with a list of steps done in order:
//   Expect(text [, timeout])   wait until the console shows text (below)
//   ExpectOut(text [, timeout]) the same on standard output
//   Key(bytes)                 send keys to the terminal (waits for raw mode)
//   Type(bytes)                send bytes to the terminal at once
//   Signal(sig)                send a signal to the child
//   Sleep(seconds)             wait, reading output meanwhile
//   then waits for the end as Run does. A failed step fails the test with the
//   text seen so far, kills the child and sets RunResult::timedOut.
//
// ---- Interactive sessions ----------------------------------------------------
//
// Session s(program, options) starts the child at once. Every call that waits
// has a timeout and keeps reading the child's output, so the child never
// blocks on a full pipe while the test waits.
//   s.WaitFor(text, timeout=10)   wait until the console (terminal text, or
//        standard error without a terminal) contains text after the point
//        where the previous successful WaitFor matched; true when found. On a
//        timeout or when the child ends first it fails the test (with what
//        was seen) and returns false. Waiting for the same question twice thus
//        waits for its second appearance.
//   s.WaitForOut(text, timeout=10)   the same on standard output.
//   s.Send(keys)    terminal mode: waits (up to 10 s) until the terminal is in
//        non-canonical mode, as a one-key read puts it, then writes the bytes;
//        so a key is never echoed or swallowed by a read that has not started.
//   s.Type(bytes)   writes to the terminal at once (line input in cooked mode).
//   s.WaitForKeyRead(timeout=10)  terminal mode: waits until the terminal is in
//        non-canonical mode (the child is reading a key); false on a timeout
//        or when the child has ended, without failing the test.
//   s.Signal(sig)   sends sig to the child (SIGINT, SIGTERM, SIGHUP, ...).
//   s.Sleep(seconds)  waits, reading output meanwhile.
//   s.Console(), s.Out(), s.Err(), s.Terminal()   text seen so far.
//   s.Running()     the child has not ended yet.
//   s.Finish(timeout)  waits for the end (killing and failing on timeout;
//        0, the default, means options.timeout) and returns the RunResult.
//   s.Kill()        kills the child at once (Finish then reports timedOut).
//   The destructor kills and reaps a child that is still running, so no
//   process outlives its test.
//   Without a terminal, Send and Type fail the test: give the keys as input.
//
// ---- Scratch directory -------------------------------------------------------
//
// TempDir: a fresh directory under $TMPDIR (or /tmp) with a short lower-case
// name (kv and 8 hex digits), removed with everything in it by the
// destructor, unless KELVO_E2E_KEEP is set in the environment (then its path
// is printed and it stays). Paths given to its methods are relative to it,
// with "/" between directories.
//   Path()                      absolute path of the directory
//   PathOf(rel)                 absolute path of rel inside it
//   WriteFile(rel, bytes)       create or replace a file (parent dirs made)
//   ReadFile(rel)               the file's bytes ("" and a test failure when
//                               it cannot be read)
//   Exists(rel)                 a file or directory of that name exists
//   List(rel = "")              names in that directory, sorted, no "." ".."
//   ListTree()                  every path below, "sub/name" form, sorted;
//                               directories end with "/"
//   MakeDir(rel)                make a directory (and its parents)
//   SetMtime(rel, time)         set the modification time (seconds since 1970)
//   SetMtime(rel, y, mo, d, h, mi, s)  the same from local time
//   Mtime(rel)                  modification time, seconds since 1970
//   SetReadOnly(rel, on)        remove / give back the owner's write permission
//   SetMode(rel, mode)          chmod (for example 0755 to run a written program)
//
// E2ETest: a gtest fixture holding one TempDir per test (Dir()), with
// Run/RunScript overloads that run in it unless options.cwd is set.
//
// ---- Texts ---------------------------------------------------------------------
//
// The programs' host layer writes UTF-8 (it converts from code page 866), so
// compare with UTF-8 literals. Lines(text) splits at LF (a CR before the LF
// dropped); ScreenLines(text) shows what a terminal would display: CR returns
// to the line start, BS goes one column back, later text overwrites earlier
// text, BEL is dropped; columns count UTF-8 characters.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <csignal>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace kelvo::e2e {

// ---- Programs ------------------------------------------------------------------
std::string ProgramPath(const std::string& name);
std::string RequireProgram(const std::string& name);

// ---- Scratch directory ---------------------------------------------------------
class TempDir {
 public:
  // label becomes part of the directory's name (the test's name by default).
  explicit TempDir(std::string label = "");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return path_; }
  std::string PathOf(std::string_view rel) const;
  void WriteFile(std::string_view rel, std::string_view bytes) const;
  std::string ReadFile(std::string_view rel) const;
  bool Exists(std::string_view rel) const;
  std::vector<std::string> List(std::string_view rel = "") const;
  std::vector<std::string> ListTree() const;
  void MakeDir(std::string_view rel) const;
  void SetMtime(std::string_view rel, time_t when) const;
  void SetMtime(std::string_view rel, int year, int month, int day, int hour,
                int minute, int second) const;
  time_t Mtime(std::string_view rel) const;
  void SetReadOnly(std::string_view rel, bool on) const;
  void SetMode(std::string_view rel, unsigned mode) const;

 private:
  std::string path_;
};

// ---- Running -------------------------------------------------------------------
bool TerminalAvailable();

// Every member has an initialiser, so that designated initialisers naming
// only some of them compile without -Wmissing-field-initializers warnings.
struct RunOptions {
  std::vector<std::string> args = {};
  std::optional<std::string> input = std::nullopt;
  bool terminal = false;
  std::string cwd = {};
  double timeout = 30;
  std::vector<std::string> env = {};
};

struct RunResult {
  int status = -1;
  int signal = 0;
  bool timedOut = false;
  std::string out;
  std::string err;
  std::string terminal;
  std::string console;
  bool terminalCooked = false;
};

// Makes gtest print a RunResult readably when an assertion on it fails.
void PrintTo(const RunResult& r, std::ostream* os);

class Session {
 public:
  Session(const std::string& program, RunOptions options);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  bool WaitFor(std::string_view text, double timeout = 10);
  bool WaitForOut(std::string_view text, double timeout = 10);
  void Send(std::string_view keys);
  void Type(std::string_view bytes);
  bool WaitForKeyRead(double timeout = 10);
  void Signal(int sig);
  void Sleep(double seconds);

  const std::string& Console() const;
  const std::string& Out() const { return out_; }
  const std::string& Err() const { return err_; }
  const std::string& Terminal() const { return terminal_; }
  bool Running();
  pid_t Pid() const { return pid_; }

  RunResult Finish(double timeout = 0);
  // Kills the child's process group at once and reaps it (used after a
  // failed step); Finish afterwards reports timedOut.
  void Kill();

 private:
  bool Started() const { return pid_ > 0; }
  // Reads whatever is available, waiting at most `wait` seconds for it; also
  // writes pending standard input and notices the child's end.
  void Pump(double wait);
  void Reap(bool block);
  void ReapGroup(std::chrono::steady_clock::time_point until);
  bool AllClosed() const;
  bool WaitText(const std::string& stream, size_t& mark, std::string_view text,
                double timeout, const char* what);
  std::string Describe() const;

  RunOptions options_;
  std::string program_;
  pid_t pid_ = -1;
  bool reaped_ = false;
  int waitStatus_ = 0;
  bool terminalCooked_ = false;
  bool killed_ = false;
  int outFd_ = -1, errFd_ = -1, inFd_ = -1, masterFd_ = -1, slaveFd_ = -1;
  std::string pendingInput_;
  std::string out_, err_, terminal_;
  size_t consoleMark_ = 0, outMark_ = 0;
};

RunResult Run(const std::string& program, RunOptions options);

struct Step {
  enum class Kind { Expect, ExpectOut, Key, Type, Signal, Sleep } kind;
  std::string text;
  double seconds = 10;
  int sig = 0;
};
Step Expect(std::string text, double timeout = 10);
Step ExpectOut(std::string text, double timeout = 10);
Step Key(std::string keys);
Step Type(std::string bytes);
Step Signal(int sig);
Step Sleep(double seconds);

RunResult RunScript(const std::string& program, RunOptions options,
                    const std::vector<Step>& steps);

// ---- Fixture -------------------------------------------------------------------
class E2ETest : public ::testing::Test {
 protected:
  TempDir& Dir() { return dir_; }
  RunResult Run(const std::string& program, RunOptions options);
  RunResult RunScript(const std::string& program, RunOptions options,
                      const std::vector<Step>& steps);
  // Options with cwd set to Dir() (for building a Session).
  RunOptions InDir(RunOptions options);

 private:
  TempDir dir_;
};

// ---- Texts ---------------------------------------------------------------------
std::vector<std::string> Lines(std::string_view text);
std::vector<std::string> ScreenLines(std::string_view text);
// Number of UTF-8 characters in text.
size_t Columns(std::string_view text);

}  // namespace kelvo::e2e
