// Standard output and the console, keys and lines: from standard input when
// there is no terminal, and from a pseudo-terminal in raw mode.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <termios.h>

#include <chrono>
#include <thread>

#include "platform/dos.h"
#include "platform/run_error.h"
#include "scratch.h"

namespace kelvo::dos {
namespace {

// Writes the codes of `count` keys as two hex digits each.
int PrintKeys(int count) {
  std::string codes;
  for (int i = 0; i < count; ++i) {
    char hex[4];
    snprintf(hex, sizeof hex, "%02X ", ReadKey());
    codes += hex;
  }
  ssize_t ignored = write(1, codes.data(), codes.size());
  (void)ignored;
  return 0;
}

TEST(Keys, FromStandardInputWithoutATerminal) {
  // y, Д, д (CP866 0x84, 0xA4), é (none), line ends skipped, then the end.
  test::ChildResult child =
      test::RunChild([] { return PrintKeys(7); }, "y\n\xD0\x94\xD0\xB4\r\n\xC3\xA9Q");
  EXPECT_EQ(child.status, 0);
  EXPECT_EQ(child.output, "79 84 A4 3F 51 1B 1B ");
}

TEST(Keys, LinesFromStandardInput) {
  test::ChildResult child = test::RunChild(
      [] {
        std::string all;
        for (int i = 0; i < 5; ++i) all += "[" + ReadLine() + "]";
        ssize_t ignored = write(1, all.data(), all.size());
        (void)ignored;
        return 0;
      },
      "first\r\nsecond\n\xD0\xBF\xD1\x80\xD0\xB8\nlast");
  EXPECT_EQ(child.status, 0);
  EXPECT_EQ(child.output, "[first][second][\xAF\xE0\xA8][last][]");
}

TEST(Keys, ALongLineIsCutNotGrown) {
  std::string input(100000, 'x');
  input += "\nnext\n";
  test::ChildResult child = test::RunChild(
      [] {
        std::string first = ReadLine();
        std::string second = ReadLine();
        return first.size() < 100000 && first.size() >= 255 && second == "next" ? 0 : 1;
      },
      input);
  EXPECT_EQ(child.status, 0);
}

TEST(Keys, BreakEndsTheWaitForAKey) {
  int never[2];
  ASSERT_EQ(pipe(never), 0);  // standard input that stays open and empty
  fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    dup2(never[0], 0);
    InstallBreakHandlers();
    try {
      ReadKey();
    } catch (const RunErrorSignal& e) {
      _exit(e.code == 255 ? 0 : 2);
    }
    _exit(1);
  }
  close(never[0]);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  auto start = std::chrono::steady_clock::now();
  kill(pid, SIGINT);
  int status;
  waitpid(pid, &status, 0);
  auto waited = std::chrono::steady_clock::now() - start;
  close(never[1]);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_LT(waited, std::chrono::milliseconds(1000));
}

TEST(Console, OutputIsConvertedAndInterleavedInOrder) {
  // Without a terminal the console is standard error; both go to one pipe.
  test::ChildResult child = test::RunChild(
      [] {
        WriteOut("out \xC9\xCD\xBB ");
        WriteConsole("con \xFB\x84 ");
        WriteOut("out2\n");
        Handle con = Create("CON");
        Write(con, "\x07\r\xAF", 3);
        Close(con);
        WriteOut("end\n");
        FlushOut();
        return 0;
      },
      "");
  EXPECT_EQ(child.status, 0);
  EXPECT_EQ(child.output, "out ╔═╗ con √Д out2\n\x07\rпend\n");
}

// Reads answers on a pseudo-terminal that is the child's controlling
// terminal, the way a user types them.
class Terminal : public ::testing::Test {
 protected:
  void Start(const std::function<int()>& body) {
    ASSERT_EQ(pipe(results_), 0);
    fflush(nullptr);
    pid_ = forkpty(&master_, nullptr, nullptr, nullptr);
    ASSERT_GE(pid_, 0);
    if (pid_ == 0) {
      close(results_[0]);
      dup2(results_[1], 1);
      _exit(body());
    }
    close(results_[1]);
  }
  // Waits until the child has the terminal in raw mode (waiting for a key),
  // then types `keys`.
  void Type(const std::string& keys) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    struct termios mode;
    while (tcgetattr(master_, &mode) == 0 && (mode.c_lflag & ICANON) &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ssize_t ignored = write(master_, keys.data(), keys.size());
    (void)ignored;
    // Let the key be taken before the next one (Esc alone needs the gap).
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
  }
  // The child's results (killed after a few seconds if it hangs); what it
  // wrote to the terminal goes to `screen`.
  std::string Finish(int& status) {
    std::string out;
    char buffer[256];
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
      struct pollfd p {results_[0], POLLIN, 0};
      if (poll(&p, 1, 50) > 0) {
        ssize_t n = read(results_[0], buffer, sizeof buffer);
        if (n <= 0) break;
        out.append(buffer, n);
      } else if (std::chrono::steady_clock::now() > deadline) {
        kill(pid_, SIGKILL);
        ADD_FAILURE() << "the child hung";
        break;
      }
    }
    waitpid(pid_, &status, 0);
    status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    struct pollfd p {master_, POLLIN, 0};
    ssize_t n;
    while (poll(&p, 1, 0) > 0 && (n = read(master_, buffer, sizeof buffer)) > 0)
      screen.append(buffer, n);
    close(results_[0]);
    close(master_);
    return out;
  }
  std::string screen;

 private:
  int results_[2] = {-1, -1};
  int master_ = -1;
  pid_t pid_ = -1;
};

// Reports whether the terminal is back in its usual (canonical, echo) mode.
std::string ModeNow() {
  struct termios mode;
  if (tcgetattr(0, &mode) != 0) return "?";
  return (mode.c_lflag & ICANON) && (mode.c_lflag & ECHO) ? "cooked" : "raw";
}

TEST_F(Terminal, KeysAreRawConvertedAndEscapeSequencesGiveZero) {
  Start([] {
    std::string codes;
    for (int i = 0; i < 7; ++i) {
      char hex[4];
      snprintf(hex, sizeof hex, "%02X ", ReadKey());
      codes += hex;
    }
    codes += ModeNow();
    ssize_t ignored = write(1, codes.data(), codes.size());
    (void)ignored;
    return 0;
  });
  Type("y");
  Type("\xD0\xBD");     // н
  Type("\x1B[A");       // cursor up
  Type("\x1BOP");       // F1
  Type("\x1B");         // Esc alone
  Type("\x1B[15~");     // F5
  Type("\r");
  int status;
  std::string out = Finish(status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out, "79 AD 00 00 1B 00 0D cooked");
  EXPECT_EQ(screen.find('y'), std::string::npos) << "keys must not echo";
}

TEST_F(Terminal, CtrlCEndsTheWaitAndRestoresTheTerminal) {
  Start([] {
    InstallBreakHandlers();
    std::string result;
    try {
      ReadKey();
      result = "no break";
    } catch (const RunErrorSignal& e) {
      result = std::to_string(e.code) + " " + ModeNow();
    }
    ssize_t ignored = write(1, result.data(), result.size());
    (void)ignored;
    return 0;
  });
  Type("\x03");
  int status;
  EXPECT_EQ(Finish(status), "255 cooked");
  EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace kelvo::dos
