// One-key reads and line reads. Keys come from /dev/tty in raw mode (no
// echo, no Enter; signals still raised by Ctrl-C); without a terminal they
// come from standard input one character at a time. Every wait polls so that
// a break signal ends it promptly.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/cp866.h"
#include "platform/dos.h"
#include "platform/terminal.h"

namespace kelvo::dos {
namespace {

constexpr int kBreakPollMs = 100;    // how often a wait looks for a break
constexpr int kSequenceGapMs = 50;   // bytes of one key arrive closer than this
constexpr size_t kLineLimit = 4096;  // bytes kept of one input line

int TtyFd = -2;  // -2: not tried yet; -1: no terminal
struct termios SavedMode;
volatile sig_atomic_t RawActive = 0;

int KeyboardFd() {
  if (TtyFd == -2) {
    TtyFd = open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
    struct termios probe;
    if (TtyFd >= 0 && tcgetattr(TtyFd, &probe) != 0) {
      close(TtyFd);
      TtyFd = -1;
    }
    if (TtyFd >= 0) std::atexit(RestoreTerminal);
  }
  return TtyFd;
}

// Raw mode for the duration of one key; the destructor puts the terminal
// back also when the wait ends by RunError.
class RawMode {
 public:
  explicit RawMode(int fd) : fd_(fd) {
    if (tcgetattr(fd_, &SavedMode) != 0) return;
    struct termios raw = SavedMode;
    raw.c_lflag &= ~(ICANON | ECHO);
    raw.c_iflag &= ~(ICRNL | INLCR | IGNCR);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    RawActive = 1;
    // TCSANOW keeps keys typed ahead of the question.
    if (tcsetattr(fd_, TCSANOW, &raw) != 0) RawActive = 0;
  }
  ~RawMode() { RestoreTerminal(); }
  RawMode(const RawMode&) = delete;
  RawMode& operator=(const RawMode&) = delete;

 private:
  int fd_;
};

// Waits up to `timeoutMs` (forever when negative) for one byte of `fd`,
// checking for a break while it waits. 1: a byte; 0: timeout; -1: end of
// input or an error.
int ReadByte(int fd, uint8_t& byte, int timeoutMs) {
  int waited = 0;
  for (;;) {
    CheckBreak();
    int slice = timeoutMs < 0 ? kBreakPollMs : std::min(kBreakPollMs, timeoutMs - waited);
    struct pollfd p {fd, POLLIN, 0};
    int ready = poll(&p, 1, slice);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (ready == 0) {
      waited += slice;
      if (timeoutMs >= 0 && waited >= timeoutMs) return 0;
      continue;
    }
    ssize_t got = read(fd, &byte, 1);
    if (got == 1) return 1;
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    return -1;
  }
}

// The rest of a UTF-8 character whose first byte is `lead`, as code page 866.
uint8_t FinishUtf8(int fd, uint8_t lead, int gapMs) {
  int length = Utf8SequenceLength(lead);
  if (length == 1) return '?';
  std::string bytes(1, static_cast<char>(lead));
  for (int i = 1; i < length; ++i) {
    uint8_t b;
    if (ReadByte(fd, b, gapMs) != 1) return '?';
    bytes += static_cast<char>(b);
  }
  size_t pos = 0;
  return UnicodeToCp866(DecodeUtf8(bytes, pos));
}

// After Esc: nothing more is Esc itself; a sequence (cursor or function
// key, or Alt with a key) is swallowed whole and gives 0.
uint8_t FinishEscape(int fd) {
  uint8_t b;
  if (ReadByte(fd, b, kSequenceGapMs) != 1) return 0x1B;
  if (b == '[') {
    // Control sequence: parameters, then a final byte 0x40-0x7E.
    for (int i = 0; i < 16; ++i) {
      if (ReadByte(fd, b, kSequenceGapMs) != 1) break;
      if (b >= 0x40 && b <= 0x7E) break;
    }
  } else if (b == 'O') {
    ReadByte(fd, b, kSequenceGapMs);
  } else if (b >= 0x80) {
    FinishUtf8(fd, b, kSequenceGapMs);
  }
  return 0;
}

uint8_t ReadTerminalKey(int fd) {
  RawMode raw(fd);
  uint8_t b;
  if (ReadByte(fd, b, -1) != 1) return 0x1B;
  if (b == 0x1B) return FinishEscape(fd);
  if (b < 0x80) return b;
  return FinishUtf8(fd, b, kSequenceGapMs);
}

uint8_t ReadInputKey() {
  for (;;) {
    uint8_t b;
    if (ReadByte(STDIN_FILENO, b, -1) != 1) return 0x1B;
    // Answers piped in one to a line: the line ends are not keys.
    if (b == '\n' || b == '\r') continue;
    if (b < 0x80) return b;
    return FinishUtf8(STDIN_FILENO, b, -1);
  }
}

}  // namespace

namespace host {

void RestoreTerminalFromSignal() {
  if (RawActive && TtyFd >= 0) tcsetattr(TtyFd, TCSANOW, &SavedMode);
}

}  // namespace host

void RestoreTerminal() {
  if (RawActive && TtyFd >= 0) {
    tcsetattr(TtyFd, TCSANOW, &SavedMode);
    RawActive = 0;
  }
}

uint8_t ReadKey() {
  FlushOut();
  CheckBreak();
  int fd = KeyboardFd();
  return fd >= 0 ? ReadTerminalKey(fd) : ReadInputKey();
}

std::string ReadLine() {
  FlushOut();
  std::string line;
  uint8_t b;
  while (ReadByte(STDIN_FILENO, b, -1) == 1 && b != '\n') {
    if (line.size() < kLineLimit) line += static_cast<char>(b);
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return Utf8ToCp866(line);
}

}  // namespace kelvo::dos
