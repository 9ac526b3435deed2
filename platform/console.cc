// Standard output and the console device CON, both buffered and converted
// from code page 866 to UTF-8. When the two reach the same place (one
// terminal, or one file or pipe), each flushes the other's pending text
// first, so that they interleave there as they were written. CON text is
// held back until a line ends, for at most a twentieth of a second: a
// progress display of many small updates costs one write, yet a long one
// still moves.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/console_device.h"
#include "platform/cp866.h"
#include "platform/dos.h"

namespace kelvo::dos {
namespace host {

int ConsoleFd() {
  static int fd = [] {
    int tty = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    return tty >= 0 ? tty : STDERR_FILENO;
  }();
  return fd;
}

void WriteAll(int fd, const char* data, size_t n) {
  while (n > 0) {
    ssize_t written = write(fd, data, n);
    if (written < 0) {
      if (errno == EINTR) continue;
      return;
    }
    data += written;
    n -= static_cast<size_t>(written);
  }
}

}  // namespace host

namespace {

// Never destroyed, so that the exit-time flush can still use them.
std::string& OutBuffer() {
  static std::string* buffer = new std::string;
  return *buffer;
}
std::string& ConsoleBuffer() {
  static std::string* buffer = new std::string;
  return *buffer;
}

constexpr size_t kFlushAt = 8192;
constexpr int64_t kConsoleDelayNs = 50'000'000;

int64_t NowNs() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

int64_t& ConsoleFlushedAt() {
  static int64_t at = 0;
  return at;
}

// Whether standard output and CON end up in one place, where their order
// shows: both terminals, or one file or pipe. The null device shows nothing.
bool SameDestination() {
  static const bool same = [] {
    int console = host::ConsoleFd();
    if (console == STDOUT_FILENO) return true;
    if (isatty(STDOUT_FILENO) == 1 && isatty(console) == 1) return true;
    struct stat out, con;
    if (fstat(STDOUT_FILENO, &out) != 0 || fstat(console, &con) != 0) return false;
    if (S_ISCHR(out.st_mode) && out.st_rdev == makedev(1, 3)) return false;
    return out.st_dev == con.st_dev && out.st_ino == con.st_ino;
  }();
  return same;
}

void FlushConsole() {
  std::string& buffer = ConsoleBuffer();
  ConsoleFlushedAt() = NowNs();
  if (buffer.empty()) return;
  host::WriteAll(host::ConsoleFd(), buffer.data(), buffer.size());
  buffer.clear();
}

void FlushStandardOutput() {
  std::string& buffer = OutBuffer();
  if (buffer.empty()) return;
  host::WriteAll(STDOUT_FILENO, buffer.data(), buffer.size());
  buffer.clear();
}

void FlushAtExit() {
  static const bool registered = [] {
    std::atexit(FlushOut);
    return true;
  }();
  (void)registered;
}

}  // namespace

void FlushOut() {
  // At most one of the two holds text when they share a destination.
  FlushConsole();
  FlushStandardOutput();
}

void WriteOut(std::string_view text) {
  // A terminal sees every finished line at once; a file or pipe gets blocks.
  static const bool lineBuffered = isatty(STDOUT_FILENO) == 1;
  FlushAtExit();
  if (SameDestination()) FlushConsole();
  std::string& buffer = OutBuffer();
  AppendCp866AsUtf8(buffer, text);
  if (buffer.size() >= kFlushAt ||
      (lineBuffered && text.find('\n') != std::string_view::npos))
    FlushStandardOutput();
}

void WriteConsole(std::string_view text) {
  FlushAtExit();
  if (SameDestination()) FlushStandardOutput();
  std::string& buffer = ConsoleBuffer();
  AppendCp866AsUtf8(buffer, text);
  // A finished line is shown at once, as on a terminal, and so is text
  // after a while without a write.
  if (buffer.size() >= kFlushAt || text.find('\n') != std::string_view::npos ||
      NowNs() - ConsoleFlushedAt() >= kConsoleDelayNs)
    FlushConsole();
}

bool ConsoleIsTerminal() {
  static const bool terminal = isatty(host::ConsoleFd()) == 1;
  return terminal;
}

}  // namespace kelvo::dos
