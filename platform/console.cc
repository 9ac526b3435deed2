// Standard output (buffered) and the console device CON (unbuffered), both
// converted from code page 866 to UTF-8. Each flushes the other's pending
// text first so that the two streams interleave as they were written.
#include <fcntl.h>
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

// Never destroyed, so that the exit-time flush can still use it.
std::string& OutBuffer() {
  static std::string* buffer = new std::string;
  return *buffer;
}

constexpr size_t kFlushAt = 8192;

}  // namespace

void FlushOut() {
  std::string& buffer = OutBuffer();
  if (buffer.empty()) return;
  host::WriteAll(STDOUT_FILENO, buffer.data(), buffer.size());
  buffer.clear();
}

void WriteOut(std::string_view text) {
  // A terminal sees every finished line at once; a file or pipe gets blocks.
  static const bool lineBuffered = [] {
    std::atexit(FlushOut);
    return isatty(STDOUT_FILENO) == 1;
  }();
  std::string& buffer = OutBuffer();
  buffer += Cp866ToUtf8(text);
  if (buffer.size() >= kFlushAt ||
      (lineBuffered && text.find('\n') != std::string_view::npos))
    FlushOut();
}

void WriteConsole(std::string_view text) {
  FlushOut();
  std::string converted = Cp866ToUtf8(text);
  host::WriteAll(host::ConsoleFd(), converted.data(), converted.size());
}

bool ConsoleIsTerminal() {
  static const bool terminal = isatty(host::ConsoleFd()) == 1;
  return terminal;
}

}  // namespace kelvo::dos
