// A small program that the end-to-end helper's own tests run in place of the
// archiver. Its words are actions done in order:
//   out TEXT    write TEXT to standard output
//   err TEXT    write TEXT to standard error
//   con TEXT    write TEXT to the console: /dev/tty when it opens, else stderr
//   key         read one key (from /dev/tty in non-canonical mode without
//               echo, else one byte of standard input, Esc at its end) and
//               write "key=XX\n" (hex) to standard output
//   raw         put /dev/tty in non-canonical mode without echo and leave it so
//   line        read a line of standard input, write "line=TEXT\n"
//   cat         copy standard input to standard output until its end
//   sleep S     sleep S seconds (fractions allowed)
//   trap        SIGINT, SIGTERM, SIGHUP write "caught N\n" to stdout, exit 3
//   ignore      ignore SIGINT and SIGTERM
//   pause       wait for signals forever
//   flood N     write N bytes to standard output and N to the console
//   report      write "tty=0|1 stdin-tty=0|1 sigint=dfl|ign cwd=PATH\n"
//   env NAME    write "NAME=value\n" (or "NAME unset\n")
//   orphan FILE start a descendant that writes its pid to FILE and then
//               sleeps, holding standard output open
//   exit N      end with status N
#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

int ConsoleFd() {
  static int fd = -2;
  if (fd == -2) {
    fd = open("/dev/tty", O_WRONLY | O_NOCTTY);
    if (fd < 0) fd = 2;
  }
  return fd;
}

void WriteAll(int fd, const std::string& s) {
  size_t done = 0;
  while (done < s.size()) {
    ssize_t w = write(fd, s.data() + done, s.size() - done);
    if (w <= 0) return;
    done += static_cast<size_t>(w);
  }
}

void Caught(int sig) {
  char buf[32];
  int n = std::snprintf(buf, sizeof buf, "caught %d\n", sig);
  ssize_t ignored = write(1, buf, static_cast<size_t>(n));
  (void)ignored;
  _exit(3);
}

int ReadKey() {
  unsigned char c = 0x1B;
  int tty = open("/dev/tty", O_RDWR | O_NOCTTY);
  if (tty >= 0) {
    struct termios saved, raw;
    tcgetattr(tty, &saved);
    raw = saved;
    raw.c_lflag &= ~(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(tty, TCSANOW, &raw);
    if (read(tty, &c, 1) != 1) c = 0x1B;
    tcsetattr(tty, TCSANOW, &saved);
    close(tty);
  } else if (read(0, &c, 1) != 1) {
    c = 0x1B;
  }
  return c;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    std::string next = i + 1 < argc ? argv[i + 1] : "";
    if (a == "out") {
      WriteAll(1, next), ++i;
    } else if (a == "err") {
      WriteAll(2, next), ++i;
    } else if (a == "con") {
      WriteAll(ConsoleFd(), next), ++i;
    } else if (a == "key") {
      char buf[16];
      std::snprintf(buf, sizeof buf, "key=%02X\n", ReadKey());
      WriteAll(1, buf);
    } else if (a == "raw") {
      int tty = open("/dev/tty", O_RDWR | O_NOCTTY);
      struct termios t;
      if (tty >= 0 && tcgetattr(tty, &t) == 0) {
        t.c_lflag &= ~(ICANON | ECHO);
        tcsetattr(tty, TCSANOW, &t);
      }
    } else if (a == "line") {
      std::string line;
      char c;
      while (read(0, &c, 1) == 1 && c != '\n') line += c;
      WriteAll(1, "line=" + line + "\n");
    } else if (a == "cat") {
      char buf[4096];
      ssize_t n;
      while ((n = read(0, buf, sizeof buf)) > 0) WriteAll(1, std::string(buf, n));
    } else if (a == "sleep") {
      double s = std::atof(next.c_str());
      struct timespec ts;
      ts.tv_sec = static_cast<time_t>(s);
      ts.tv_nsec = static_cast<long>((s - ts.tv_sec) * 1e9);
      while (nanosleep(&ts, &ts) != 0) {
      }
      ++i;
    } else if (a == "trap") {
      signal(SIGINT, Caught);
      signal(SIGTERM, Caught);
      signal(SIGHUP, Caught);
    } else if (a == "ignore") {
      signal(SIGINT, SIG_IGN);
      signal(SIGTERM, SIG_IGN);
    } else if (a == "pause") {
      for (;;) pause();
    } else if (a == "flood") {
      std::string block(std::atol(next.c_str()), 'x');
      WriteAll(1, block);
      WriteAll(ConsoleFd(), std::string(block.size(), 'y'));
      ++i;
    } else if (a == "report") {
      int tty = open("/dev/tty", O_RDWR | O_NOCTTY);
      if (tty >= 0) close(tty);
      struct sigaction sa;
      sigaction(SIGINT, nullptr, &sa);
      char cwd[4096];
      if (getcwd(cwd, sizeof cwd) == nullptr) std::strcpy(cwd, "?");
      WriteAll(1, std::string("tty=") + (tty >= 0 ? "1" : "0") +
                      " stdin-tty=" + (isatty(0) ? "1" : "0") + " sigint=" +
                      (sa.sa_handler == SIG_IGN ? "ign" : "dfl") + " cwd=" + cwd + "\n");
    } else if (a == "env") {
      const char* v = std::getenv(next.c_str());
      WriteAll(1, v ? next + "=" + v + "\n" : next + " unset\n");
      ++i;
    } else if (a == "orphan") {
      pid_t p = fork();
      if (p == 0) {
        FILE* f = std::fopen(next.c_str(), "w");
        if (f) {
          std::fprintf(f, "%d\n", static_cast<int>(getpid()));
          std::fclose(f);
        }
        for (;;) pause();
      }
      // Wait for the pid file so the test can always find the descendant.
      for (int tries = 0; tries < 500 && access(next.c_str(), F_OK) != 0; ++tries) {
        usleep(10000);
      }
      usleep(50000);
      ++i;
    } else if (a == "exit") {
      return std::atoi(next.c_str());
    } else {
      std::fprintf(stderr, "probe: unknown action %s\n", a.c_str());
      return 2;
    }
  }
  return 0;
}
