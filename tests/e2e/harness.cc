// End-to-end test helper: child processes with pipes or a pseudo-terminal,
// scratch directories and text helpers (the API is described in harness.h).
#include "tests/e2e/harness.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>

#ifndef KELVO_BUILD_DIR
// With no build directory ProgramPath returns "" for each name, so the helper still compiles and
// RequireProgram reports the program as not built.
#define KELVO_BUILD_DIR ""
#endif

// The standard headers need not declare this variable. The declaration stays outside the
// namespaces, where it would otherwise name a different variable; the Session constructor copies
// the child's environment from it.
extern char** environ;

namespace kelvo::e2e {
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double TimeoutScale() {
  const char* s = std::getenv("KELVO_E2E_TIMEOUT_SCALE");
  if (s == nullptr) return 1;
  // atof gives 0 for text that is not a number, so such a value counts as 1, like zero or a
  // negative one. With "3" a wait of 10 seconds lasts up to 30.
  double v = std::atof(s);
  return v > 0 ? v : 1;
}

Clock::time_point DeadlineAfter(double seconds) {
  // The scale is applied here and nowhere else for timeouts, so callers pass plain seconds. The
  // steady clock keeps a change of the system time from shortening or stretching a wait.
  return Clock::now() + std::chrono::microseconds(
                            static_cast<long long>(seconds * TimeoutScale() * 1e6));
}

double SecondsLeft(Clock::time_point deadline) {
  // The result is negative once the deadline has passed; callers compare with 0, and Pump clamps
  // what it is given.
  return std::chrono::duration<double>(deadline - Clock::now()).count();
}

// Once per process: SIGPIPE ignored (a child that stops reading its input
// must not kill the test); descriptors 0-2 open, so that no pipe made here
// can land on them; and the test process made the reaper of orphaned
// descendants, so that those it kills do not stay behind as zombies of an
// init that does not reap.
void PrepareProcess() {
  static std::once_flag once;
  std::call_once(once, [] {
    std::signal(SIGPIPE, SIG_IGN);
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    for (int fd = 0; fd <= 2; ++fd) {
      if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
        int n = open("/dev/null", O_RDWR);
        // open returns the lowest free descriptor, which is normally fd itself because the lower
        // ones were filled first; only otherwise is it moved into place.
        if (n != fd && n >= 0) {
          dup2(n, fd);
          close(n);
        }
      }
    }
  });
}

void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  // -1 marks a descriptor as closed. Pump, AllClosed and the destructor rely on that mark, and a
  // second call for the same variable does nothing.
  fd = -1;
}

void SetNonBlocking(int fd) {
  int flags = fcntl(fd, F_GETFL);
  // Pump reads until nothing is left, and Type and Pump write as much as fits; on a blocking
  // descriptor these calls would hang the test and no timeout would be noticed.
  if (flags >= 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

// Control characters and bytes that are not text shown as escapes, so that a
// failure message shows exactly what the child wrote.
std::string Escape(std::string_view s, size_t limit = 3000) {
  std::string prefix;
  if (s.size() > limit) {
    prefix = "...";
    // The end of the text is kept, since that is where a failed wait stopped: of 5000 bytes the
    // last 3000 remain after "...". The limit counts bytes before escaping, so the result can be
    // longer.
    s = s.substr(s.size() - limit);
  }
  std::string r = prefix;
  for (unsigned char c : s) {
    switch (c) {
      // The escape is followed by a real line break, so that the message keeps the line layout of
      // the output.
      case '\n': r += "\\n\n"; break;
      case '\r': r += "\\r"; break;
      case '\t': r += "\\t"; break;
      // Doubled, so that a backslash written by the child cannot be mistaken for the start of an
      // escape made here.
      case '\\': r += "\\\\"; break;
      default:
        // Bytes from 0x80 up pass unchanged, which keeps UTF-8 text readable. The loop variable
        // must be unsigned: as negative values these bytes would pass the test for control
        // characters.
        if (c < 0x20 || c == 0x7F) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\x%02X", c);
          r += buf;
        } else {
          r += static_cast<char>(c);
        }
    }
  }
  return r;
}

// The current test's name, reduced to characters that are safe in a path.
std::string CurrentTestLabel() {
  const ::testing::TestInfo* info =
      ::testing::UnitTest::GetInstance()->current_test_info();
  // Outside a running test there is no test info, and the label stays empty.
  if (info == nullptr) return "";
  std::string label = std::string(info->test_suite_name()) + "." + info->name();
  for (char& c : label) {
    // Parameterised tests have slashes in their names: "All/AddTest.Adds/0" becomes
    // "All_AddTest.Adds_0". The cast is needed because isalnum is undefined for negative values.
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-') c = '_';
  }
  return label;
}

}  // namespace

// ---- Programs ------------------------------------------------------------------

std::string ProgramPath(const std::string& name) {
  const std::string build = KELVO_BUILD_DIR;
  if (build.empty()) return "";
  // The first match wins, so a program under programs/ hides one of the same name directly in the
  // build directory or in bin/.
  for (const char* sub : {"/programs/", "/", "/bin/"}) {
    std::string candidate = build + sub + name;
    struct stat st;
    // A directory can pass the X_OK test as well, hence the check for a regular file. stat follows
    // links, so a link to a program is accepted.
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
  }
  return "";
}

std::string RequireProgram(const std::string& name) {
  std::string path = ProgramPath(name);
  if (path.empty()) {
    // The failure does not stop the test. The empty path returned makes a Session built with it
    // fail and start nothing.
    ADD_FAILURE() << "program " << name << " is not built under " << KELVO_BUILD_DIR;
  }
  return path;
}

// ---- Scratch directory ---------------------------------------------------------

TempDir::TempDir(std::string label) {
  // The label is used only in the message about a kept directory; the directory's own name is
  // random.
  if (label.empty()) label = CurrentTestLabel();
  // A short name of lower-case hex digits: the programs see the path
  // upper-cased and cut long names, and two scratch directories must never
  // differ by case only.
  const char* tmp = std::getenv("TMPDIR");
  std::string base = (tmp != nullptr && *tmp != '\0') ? tmp : "/tmp";
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  std::random_device rd;
  // The process id is mixed in so that test processes running side by side start from different
  // seeds even if the random device gave them equal values.
  std::mt19937_64 rng((static_cast<uint64_t>(rd()) << 32) ^ rd() ^
                      static_cast<uint64_t>(getpid()));
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[32];
    std::snprintf(name, sizeof name, "kv%08llx",
                  static_cast<unsigned long long>(rng() & 0xFFFFFFFFull));
    std::string candidate = base + "/" + name;
    // mkdir checks and claims the name in one step, so two tests that draw the same digits cannot
    // share a directory: the second gets EEXIST and draws again. Another error would come back
    // with each name, so it ends the loop.
    if (mkdir(candidate.c_str(), 0700) == 0) {
      path_ = candidate;
      break;
    }
    if (errno != EEXIST) break;
  }
  if (path_.empty()) {
    ADD_FAILURE() << "cannot make a scratch directory under " << base << ": "
                  << std::strerror(errno);
    return;
  }
  if (std::getenv("KELVO_E2E_KEEP") != nullptr) {
    std::fprintf(stderr, "[e2e] scratch directory of %s kept: %s\n", label.c_str(),
                 path_.c_str());
  }
}

TempDir::~TempDir() {
  if (path_.empty() || std::getenv("KELVO_E2E_KEEP") != nullptr) return;
  // Directories without write or search permission would stop the removal.
  std::error_code ec;
  // The top directory comes first, since the iterator below could not open it without these
  // permissions.
  chmod(path_.c_str(), 0700);
  for (auto it = fs::recursive_directory_iterator(
           path_, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // Each directory is changed when the iterator reaches it, before the next increment goes down
    // into it. Links are left out because chmod follows them and would change a directory outside
    // the scratch tree.
    if (it->is_directory(ec) && !it->is_symlink(ec)) {
      chmod(it->path().c_str(), 0700);
    }
  }
  // The error code overload does not throw on a file system error, which matters in a destructor.
  fs::remove_all(path_, ec);
}

std::string TempDir::PathOf(std::string_view rel) const {
  if (rel.empty()) return path_;
  return path_ + "/" + std::string(rel);
}

void TempDir::WriteFile(std::string_view rel, std::string_view bytes) const {
  fs::path p = PathOf(rel);
  std::error_code ec;
  // The error code is not looked at: if the parent is missing, opening the file fails and the
  // check at the end reports it.
  if (p.has_parent_path()) fs::create_directories(p.parent_path(), ec);
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so an error such as a full disk shows in the stream state before
  // it is tested.
  f.close();
  if (!f) ADD_FAILURE() << "cannot write " << p;
}

std::string TempDir::ReadFile(std::string_view rel) const {
  std::ifstream f(PathOf(rel), std::ios::binary);
  if (!f) {
    ADD_FAILURE() << "cannot read " << PathOf(rel);
    return "";
  }
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

bool TempDir::Exists(std::string_view rel) const {
  struct stat st;
  // lstat does not follow links, so a link whose target is gone still counts as existing.
  return lstat(PathOf(rel).c_str(), &st) == 0;
}

std::vector<std::string> TempDir::List(std::string_view rel) const {
  std::vector<std::string> names;
  std::error_code ec;
  for (auto it = fs::directory_iterator(PathOf(rel), ec);
       !ec && it != fs::directory_iterator(); it.increment(ec)) {
    names.push_back(it->path().filename().string());
  }
  // An error during the walk ends the loop and stays in ec, so a partly read directory is reported
  // too and not passed off as a short list.
  if (ec) ADD_FAILURE() << "cannot list " << PathOf(rel) << ": " << ec.message();
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> TempDir::ListTree() const {
  std::vector<std::string> names;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(path_, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    std::string rel = fs::relative(it->path(), path_, ec).string();
    if (it->is_directory(ec) && !it->is_symlink(ec)) rel += "/";
    names.push_back(rel);
  }
  std::sort(names.begin(), names.end());
  return names;
}

void TempDir::MakeDir(std::string_view rel) const {
  std::error_code ec;
  fs::create_directories(PathOf(rel), ec);
  if (ec) ADD_FAILURE() << "cannot make " << PathOf(rel) << ": " << ec.message();
}

void TempDir::SetMtime(std::string_view rel, time_t when) const {
  struct timespec times[2];
  times[0].tv_sec = when;
  // Whole seconds, so that Mtime gives back exactly the value set here. The access time gets the
  // same value.
  times[0].tv_nsec = 0;
  times[1] = times[0];
  if (utimensat(AT_FDCWD, PathOf(rel).c_str(), times, 0) != 0) {
    ADD_FAILURE() << "cannot set the time of " << PathOf(rel) << ": "
                  << std::strerror(errno);
  }
}

void TempDir::SetMtime(std::string_view rel, int year, int month, int day, int hour,
                       int minute, int second) const {
  struct tm t {};
  // struct tm counts years from 1900 and months from 0: March 2024 is stored as 124 and 2.
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  // -1 lets mktime work out whether daylight saving time applies on that date.
  t.tm_isdst = -1;
  SetMtime(rel, mktime(&t));
}

time_t TempDir::Mtime(std::string_view rel) const {
  struct stat st;
  if (stat(PathOf(rel).c_str(), &st) != 0) {
    ADD_FAILURE() << "cannot stat " << PathOf(rel);
    return 0;
  }
  return st.st_mtime;
}

void TempDir::SetReadOnly(std::string_view rel, bool on) const {
  struct stat st;
  std::string p = PathOf(rel);
  if (stat(p.c_str(), &st) != 0 ||
      chmod(p.c_str(), on ? (st.st_mode & ~0222) : (st.st_mode | S_IWUSR)) != 0) {
    ADD_FAILURE() << "cannot change the permissions of " << p;
  }
}

void TempDir::SetMode(std::string_view rel, unsigned mode) const {
  if (chmod(PathOf(rel).c_str(), static_cast<mode_t>(mode)) != 0) {
    ADD_FAILURE() << "cannot change the mode of " << PathOf(rel);
  }
}

// ---- Sessions ------------------------------------------------------------------

bool TerminalAvailable() {
  int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) return false;
  char name[128];
  // These are the steps the Session constructor takes for its terminal, including the opening of
  // the slave, which can fail even when the master was made.
  bool ok = grantpt(master) == 0 && unlockpt(master) == 0 &&
            ptsname_r(master, name, sizeof name) == 0;
  if (ok) {
    int slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    ok = slave >= 0;
    if (ok) close(slave);
  }
  close(master);
  return ok;
}

void PrintTo(const RunResult& r, std::ostream* os) {
  *os << "{status=" << r.status << " signal=" << r.signal
      << " timedOut=" << r.timedOut << " terminalCooked=" << r.terminalCooked
      << "\n--- stdout ---\n" << Escape(r.out)
      << "\n--- stderr ---\n" << Escape(r.err);
  if (!r.terminal.empty()) *os << "\n--- terminal ---\n" << Escape(r.terminal);
  *os << "\n}";
}

// When setup fails before or at fork, pid_ is not positive and Started() is false, so the waiting
// methods return at once and Finish gives a result with status -1. Otherwise the constructor
// returns only after exec has succeeded or its error has been read.
Session::Session(const std::string& program, RunOptions options)
    : options_(std::move(options)), program_(program) {
  PrepareProcess();
  if (program_.empty()) {
    ADD_FAILURE() << "no program to run";
    return;
  }

  // Everything the child needs is prepared before fork: between fork and
  // exec only async-signal-safe calls are made.
  std::vector<std::string> argStore;
  argStore.push_back(program_);
  for (const auto& a : options_.args) argStore.push_back(a);
  std::vector<char*> argv;
  // The pointers are taken only once argStore is complete: growing the vector moves its strings,
  // and short ones keep their text inside the object.
  for (auto& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);

  std::vector<std::string> envStore;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    std::string entry = *e;
    std::string name = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const auto& extra : options_.env) {
      // An inherited entry with the same name is dropped, because with two entries of one name the
      // child would normally find the first. "TZ=UTC" in options_.env thus takes the place of the
      // TZ of the test process.
      if (extra.substr(0, extra.find('=')) == name) replaced = true;
    }
    if (!replaced) envStore.push_back(entry);
  }
  for (const auto& extra : options_.env) envStore.push_back(extra);
  std::vector<char*> envp;
  for (auto& e : envStore) envp.push_back(e.data());
  envp.push_back(nullptr);
  const char* cwd = options_.cwd.empty() ? nullptr : options_.cwd.c_str();

  int outPipe[2] = {-1, -1}, errPipe[2] = {-1, -1}, inPipe[2] = {-1, -1};
  int execPipe[2] = {-1, -1};
  int slave = -1;
  auto fail = [&](const char* what) -> void {
    // The message is made before the closes, which could change errno.
    ADD_FAILURE() << what << ": " << std::strerror(errno);
    for (int* p : {outPipe, errPipe, inPipe, execPipe}) {
      CloseFd(p[0]);
      CloseFd(p[1]);
    }
    CloseFd(slave);
    CloseFd(masterFd_);
  };
  // O_CLOEXEC keeps these descriptors out of the new program, apart from the copies placed on 0 to
  // 2. For execPipe it is also the signal of success: a working exec closes the child's write end.
  if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0 ||
      pipe2(execPipe, O_CLOEXEC) != 0 ||
      (options_.input && pipe2(inPipe, O_CLOEXEC) != 0)) {
    {
      fail("pipe");
      return;
    }
  }
  if (options_.terminal) {
    masterFd_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (masterFd_ < 0 || grantpt(masterFd_) != 0 || unlockpt(masterFd_) != 0) {
      {
      fail("pseudo-terminal");
      return;
    }
    }
    char name[128];
    if (ptsname_r(masterFd_, name, sizeof name) != 0) {
      fail("ptsname");
      return;
    }
    slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) {
      fail("pseudo-terminal slave");
      return;
    }
    struct termios t;
    if (tcgetattr(slave, &t) == 0) {
      t.c_oflag &= ~OPOST;  // the text read is exactly the bytes written
      tcsetattr(slave, TCSANOW, &t);
    }
    struct winsize ws {};
    // A new pseudo-terminal has a size of 0 by 0 until one is set, and a program that asks for the
    // size would get that.
    ws.ws_row = 25;
    ws.ws_col = 80;
    ioctl(slave, TIOCSWINSZ, &ws);
  }

  pid_ = fork();
  if (pid_ < 0) {
      fail("fork");
      return;
    }
  if (pid_ == 0) {
    // Child. A new session: no controlling terminal unless the pty is made one.
    setsid();
    // Only a session leader without a controlling terminal can take one, so setsid has to come
    // first. It also makes the child the leader of a process group numbered pid_, which Kill and
    // ReapGroup address as -pid_.
    if (slave >= 0) ioctl(slave, TIOCSCTTY, 0);
    int in = inPipe[0];
    if (in < 0) in = slave >= 0 ? slave : open("/dev/null", O_RDONLY | O_CLOEXEC);
    auto place = [](int from, int to) {
      // dup2 onto the same number does nothing and would leave the close-on-exec flag set, so the
      // stream would vanish at exec. A real copy made by dup2 has the flag off.
      if (from == to) {
        fcntl(to, F_SETFD, 0);
      } else {
        dup2(from, to);
      }
    };
    place(in, 0);
    place(outPipe[1], 1);
    place(errPipe[1], 2);
    // Dispositions and the mask are inherited through exec; a test process
    // started in the background may have SIGINT ignored.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    // exec resets handlers but leaves ignored signals ignored, so without this the child would
    // inherit the SIGPIPE setting of PrepareProcess. The calls for SIGKILL and SIGSTOP fail, which
    // does not matter.
    for (int s = 1; s < NSIG; ++s) sigaction(s, &dfl, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // Descriptors the test process inherited must not reach the child.
    close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    // A failed chdir skips exec and falls through to the same report, so a wrong working directory
    // shows up as a failure to run the program.
    if (cwd == nullptr || chdir(cwd) == 0) execve(argv[0], argv.data(), envp.data());
    int e = errno;
    // The pipe is still open here, as the descriptors were only marked for closing at exec. _exit
    // is used so that buffers and exit handlers copied from the test process are not run a second
    // time.
    ssize_t ignored = write(execPipe[1], &e, sizeof e);
    (void)ignored;
    _exit(127);
  }

  // Parent: keep our ends only.
  CloseFd(outPipe[1]);
  CloseFd(errPipe[1]);
  // This end must be closed before the read below, which returns 0 only when no writer is left. In
  // the same way, a write end of the output pipes kept here would stop Pump from ever seeing their
  // end.
  CloseFd(execPipe[1]);
  CloseFd(inPipe[0]);
  // The terminal stays open here while the child runs: a child whose standard
  // streams are all pipes holds no descriptor of it until it opens /dev/tty,
  // and the master must not see the terminal closed before that.
  slaveFd_ = slave;
  outFd_ = outPipe[0];
  errFd_ = errPipe[0];
  inFd_ = inPipe[1];
  int execErrno = 0;
  ssize_t n;
  do {
    n = read(execPipe[0], &execErrno, sizeof execErrno);
  } while (n < 0 && errno == EINTR);
  CloseFd(execPipe[0]);
  // A full int is the errno of the failed chdir or exec; 0 bytes mean that exec closed the pipe
  // and the program is running.
  if (n == static_cast<ssize_t>(sizeof execErrno)) {
    ADD_FAILURE() << "cannot run " << program_
                  << (options_.cwd.empty() ? "" : " in " + options_.cwd) << ": "
                  << std::strerror(execErrno);
    Reap(true);
  }
  for (int fd : {outFd_, errFd_, inFd_, masterFd_}) {
    if (fd >= 0) SetNonBlocking(fd);
  }
  if (options_.input) {
    pendingInput_ = *options_.input;
    // Pump looks at inFd_ only while input is pending, so with an empty string the end of input
    // has to be given here; otherwise a child reading its input would wait for good.
    if (pendingInput_.empty()) CloseFd(inFd_);
  }
}

Session::~Session() {
  if (Started() && !reaped_) Kill();
  for (int* fd : {&outFd_, &errFd_, &inFd_, &masterFd_, &slaveFd_}) CloseFd(*fd);
}

const std::string& Session::Console() const {
  return options_.terminal ? terminal_ : err_;
}

void Session::Reap(bool block) {
  if (!Started() || reaped_) return;
  int status = 0;
  pid_t r;
  do {
    r = waitpid(pid_, &status, block ? 0 : WNOHANG);
  } while (r < 0 && errno == EINTR);
  // ECHILD means that the child was already collected elsewhere. It counts as ended with wait
  // status 0; otherwise it would seem to run until the timeout.
  if (r == pid_ || (r < 0 && errno == ECHILD)) {
    reaped_ = true;
    waitStatus_ = r == pid_ ? status : 0;
    struct termios t;
    // The mode is read after the child has ended and before slaveFd_ is closed, so it is the state
    // the child left behind.
    terminalCooked_ = slaveFd_ >= 0 && tcgetattr(slaveFd_, &t) == 0 &&
                      (t.c_lflag & ICANON) != 0 && (t.c_lflag & ECHO) != 0;
    // Now the master reads what is left and then reports the terminal
    // closed, once no descendant holds it either.
    CloseFd(slaveFd_);
  }
}

bool Session::AllClosed() const {
  // inFd_ is not part of the test: input the child never read does not keep a run open.
  return outFd_ < 0 && errFd_ < 0 && masterFd_ < 0;
}

// One round of the work behind the waits: poll the open descriptors, pass on pending input, drain
// what can be read, then look for the child's end. It may return before the wait is over, so
// callers loop and check their own condition and deadline.
void Session::Pump(double wait) {
  if (!Started()) return;
  struct pollfd fds[4];
  int* owners[4];
  int count = 0;
  for (int* fd : {&outFd_, &errFd_, &masterFd_}) {
    if (*fd >= 0) {
      fds[count] = {*fd, POLLIN, 0};
      owners[count++] = fd;
    }
  }
  if (inFd_ >= 0 && !pendingInput_.empty()) {
    fds[count] = {inFd_, POLLOUT, 0};
    owners[count++] = &inFd_;
  }
  // Short slices, so that the child's end is noticed even when it leaves a
  // descriptor open behind it.
  int ms = static_cast<int>(std::clamp(wait, 0.0, 0.05) * 1000);
  if (count > 0) {
    if (poll(fds, count, ms) < 0 && errno != EINTR) return;
  } else if (ms > 0) {
    // With nothing left to poll, this pause keeps the caller's loop from spinning until the child
    // ends.
    usleep(ms * 1000);
  }
  for (int i = 0; i < count; ++i) {
    if (fds[i].revents == 0) continue;
    int& fd = *owners[i];
    if (&fd == &inFd_) {
      ssize_t w = write(fd, pendingInput_.data(), pendingInput_.size());
      if (w > 0) pendingInput_.erase(0, static_cast<size_t>(w));
      // An error such as EPIPE means that the child has closed its input, and the rest is dropped.
      // Once everything is written, the close gives the child its end of input.
      if ((w < 0 && errno != EAGAIN && errno != EINTR) || pendingInput_.empty()) {
        pendingInput_.clear();
        CloseFd(fd);
      }
      continue;
    }
    std::string& sink = &fd == &outFd_ ? out_ : &fd == &errFd_ ? err_ : terminal_;
    char buf[8192];
    for (;;) {
      ssize_t r = read(fd, buf, sizeof buf);
      if (r > 0) {
        sink.append(buf, static_cast<size_t>(r));
        continue;
      }
      if (r < 0 && errno == EINTR) continue;
      // 0: the pipe's writers are gone; EIO: the terminal's last user closed
      // it. Either way nothing more will come.
      if (r == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) CloseFd(fd);
      break;
    }
  }
  // The child's end does not stop the reading: what is still in the pipes arrives in later rounds.
  // That is why the waits test reaped_ together with AllClosed().
  Reap(false);
}

bool Session::Running() {
  Pump(0);
  return Started() && !reaped_;
}

std::string Session::Describe() const {
  std::string cmd = program_;
  for (const auto& a : options_.args) cmd += " " + a;
  std::string d = "command: " + cmd + "\n--- stdout so far ---\n" + Escape(out_) +
                  "\n--- stderr so far ---\n" + Escape(err_);
  if (options_.terminal) d += "\n--- terminal so far ---\n" + Escape(terminal_);
  return d;
}

bool Session::WaitText(const std::string& stream, size_t& mark, std::string_view text,
                       double timeout, const char* what) {
  auto deadline = DeadlineAfter(timeout);
  for (;;) {
    // The search comes before the tests for the end and the deadline, so text in the last output
    // of a finished child is still found. The mark moves only on success: in "Q? Q? " two waits
    // for "Q? " set it to 3 and then 6.
    size_t at = stream.find(text, mark);
    if (at != std::string::npos) {
      mark = at + text.size();
      return true;
    }
    bool ended = !Started() || (reaped_ && AllClosed());
    if (ended || SecondsLeft(deadline) <= 0) {
      ADD_FAILURE() << (ended ? "the program ended" : "timed out")
                    << " while waiting for " << what << " to show \""
                    << Escape(text) << "\"\n" << Describe();
      return false;
    }
    Pump(SecondsLeft(deadline));
  }
}

bool Session::WaitFor(std::string_view text, double timeout) {
  return WaitText(Console(), consoleMark_, text, timeout,
                  options_.terminal ? "the terminal" : "the console (stderr)");
}

bool Session::WaitForOut(std::string_view text, double timeout) {
  return WaitText(out_, outMark_, text, timeout, "standard output");
}

void Session::Type(std::string_view bytes) {
  if (!options_.terminal) {
    ADD_FAILURE() << "no terminal to type to; give keys as the input";
    return;
  }
  auto deadline = DeadlineAfter(10);
  // Pump can close masterFd_ inside this loop; the bytes not sent by then are reported below.
  while (!bytes.empty() && masterFd_ >= 0) {
    ssize_t w = write(masterFd_, bytes.data(), bytes.size());
    if (w > 0) {
      bytes.remove_prefix(static_cast<size_t>(w));
      continue;
    }
    if (w < 0 && errno != EAGAIN && errno != EINTR) break;
    if (SecondsLeft(deadline) <= 0) break;
    Pump(0.01);  // the child is not reading; drain its output meanwhile
  }
  if (!bytes.empty()) {
    ADD_FAILURE() << "could not send \"" << Escape(bytes) << "\" to the terminal\n"
                  << Describe();
  }
}

bool Session::WaitForKeyRead(double timeout) {
  auto deadline = DeadlineAfter(timeout);
  for (;;) {
    struct termios t;
    // On the master side tcgetattr gives the settings of the slave, so changes made by the child
    // are visible here.
    if (masterFd_ < 0 || reaped_ || tcgetattr(masterFd_, &t) != 0) return false;
    if ((t.c_lflag & ICANON) == 0) return true;
    if (SecondsLeft(deadline) <= 0) return false;
    Pump(0.005);
  }
}

void Session::Send(std::string_view keys) {
  if (!options_.terminal) {
    ADD_FAILURE() << "no terminal to send keys to; give keys as the input";
    return;
  }
  // A key sent while the terminal is still in cooked mode would be echoed and
  // held back for a line end; wait until the child's key read has set it up
  // (and send anyway after the wait, for a child that reads otherwise).
  WaitForKeyRead(10);
  Type(keys);
}

void Session::Signal(int sig) {
  // This brings reaped_ up to date. After the child has been reaped its number may belong to
  // another process, so nothing must be sent to it then. The signal goes to the child alone, not
  // to its group.
  Pump(0);
  if (!Started() || reaped_) {
    ADD_FAILURE() << "signal " << sig << " not sent: the program has ended\n"
                  << Describe();
    return;
  }
  kill(pid_, sig);
}

void Session::Sleep(double seconds) {
  // DeadlineAfter multiplies by the scale, so dividing first cancels it: Sleep(2) lasts 2 seconds
  // with a scale of 3 as well.
  auto deadline = DeadlineAfter(seconds / TimeoutScale());
  while (SecondsLeft(deadline) > 0) Pump(SecondsLeft(deadline));
}

void Session::Kill() {
  if (!Started()) return;
  if (!reaped_) {
    // Set only when the child was still running, so a call after its normal end does not turn the
    // result into a timeout.
    killed_ = true;
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);
    // Blocking is fine here, because SIGKILL cannot be caught or ignored.
    Reap(true);
  }
  // Collect what was written before the end; a descendant that still holds
  // a descriptor is in the killed process group, so this ends quickly.
  auto deadline = Clock::now() + std::chrono::seconds(2);
  while (!AllClosed() && Clock::now() < deadline) Pump(0.05);
  ReapGroup(deadline);
}

void Session::ReapGroup(std::chrono::steady_clock::time_point until) {
  // Descendants left by the child became ours when it ended (we are their
  // reaper); they keep its process group.
  for (;;) {
    pid_t r = waitpid(-pid_, nullptr, WNOHANG);
    if (r > 0) continue;
    if (r < 0 && errno == EINTR) continue;
    // A result of 0 means that members of the group are still running; they are given until the
    // deadline.
    if (r < 0 || Clock::now() >= until) return;  // ECHILD: none left
    usleep(5000);
  }
}

RunResult Session::Finish(double timeout) {
  RunResult r;
  if (Started()) {
    auto deadline = DeadlineAfter(timeout > 0 ? timeout : options_.timeout);
    while (!(reaped_ && AllClosed()) && SecondsLeft(deadline) > 0) {
      Pump(SecondsLeft(deadline));
    }
    if (!reaped_ || !AllClosed()) {
      ADD_FAILURE() << "timed out: " << (reaped_ ? "a descendant kept the output open"
                                                 : "the program did not end")
                    << "; killed\n" << Describe();
      // Kill signals the group only while the child is not reaped. When the child has ended and a
      // descendant holds the output open, the signal and the mark must come from here.
      if (reaped_) kill(-pid_, SIGKILL);
      killed_ = true;
      Kill();
    }
    // With a deadline of now, this collects the descendants that have already ended and does not
    // wait for others.
    ReapGroup(Clock::now());
    if (WIFEXITED(waitStatus_)) r.status = WEXITSTATUS(waitStatus_);
    if (WIFSIGNALED(waitStatus_)) r.signal = WTERMSIG(waitStatus_);
  }
  r.timedOut = killed_;
  r.out = out_;
  r.err = err_;
  r.terminal = terminal_;
  r.console = Console();
  r.terminalCooked = terminalCooked_;
  return r;
}

RunResult Run(const std::string& program, RunOptions options) {
  Session s(program, std::move(options));
  return s.Finish();
}

// ---- Scripts -------------------------------------------------------------------

Step Expect(std::string text, double timeout) {
  // The seconds field is the timeout of the two Expect kinds and the duration of Sleep; the other
  // kinds do not read it.
  return {Step::Kind::Expect, std::move(text), timeout, 0};
}
Step ExpectOut(std::string text, double timeout) {
  return {Step::Kind::ExpectOut, std::move(text), timeout, 0};
}
Step Key(std::string keys) { return {Step::Kind::Key, std::move(keys), 0, 0}; }
Step Type(std::string bytes) { return {Step::Kind::Type, std::move(bytes), 0, 0}; }
Step Signal(int sig) { return {Step::Kind::Signal, "", 0, sig}; }
Step Sleep(double seconds) { return {Step::Kind::Sleep, "", seconds, 0}; }

RunResult RunScript(const std::string& program, RunOptions options,
                    const std::vector<Step>& steps) {
  Session s(program, std::move(options));
  for (size_t i = 0; i < steps.size(); ++i) {
    const Step& step = steps[i];
    // The trace lasts for one pass of the loop, so a failure inside a step carries its number,
    // counted from 1.
    SCOPED_TRACE("script step " + std::to_string(i + 1) + " of " +
                 std::to_string(steps.size()));
    bool ok = true;
    switch (step.kind) {
      case Step::Kind::Expect: ok = s.WaitFor(step.text, step.seconds); break;
      case Step::Kind::ExpectOut: ok = s.WaitForOut(step.text, step.seconds); break;
      // Only the two Expect kinds set ok. A failure in this or the following kinds marks the test
      // as failed, but the script goes on.
      case Step::Kind::Key: s.Send(step.text); break;
      case Step::Kind::Type: s.Type(step.text); break;
      case Step::Kind::Signal: s.Signal(step.sig); break;
      case Step::Kind::Sleep: s.Sleep(step.seconds); break;
    }
    if (!ok) {
      s.Kill();
      break;
    }
  }
  return s.Finish();
}

// ---- Fixture -------------------------------------------------------------------

RunOptions E2ETest::InDir(RunOptions options) {
  if (options.cwd.empty()) options.cwd = dir_.Path();
  return options;
}

RunResult E2ETest::Run(const std::string& program, RunOptions options) {
  // The namespace is needed: a plain Run would name this method and call itself.
  return e2e::Run(program, InDir(std::move(options)));
}

RunResult E2ETest::RunScript(const std::string& program, RunOptions options,
                             const std::vector<Step>& steps) {
  return e2e::RunScript(program, InDir(std::move(options)), steps);
}

// ---- Texts ---------------------------------------------------------------------

std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    size_t lf = text.find('\n');
    // Without a LF, substr takes the whole rest. "a\r\nb" gives "a" and "b", and "a\n" gives one
    // line, not a second empty one; a CR at the very end of the text with no LF after it is kept.
    std::string_view line = text.substr(0, lf);
    if (!line.empty() && line.back() == '\r' && lf != std::string_view::npos) {
      line.remove_suffix(1);
    }
    lines.emplace_back(line);
    if (lf == std::string_view::npos) break;
    text.remove_prefix(lf + 1);
  }
  return lines;
}

size_t Columns(std::string_view text) {
  size_t n = 0;
  for (unsigned char c : text) {
    // Bytes of the form 10xxxxxx continue a character and are not counted: the three bytes 41 D0
    // B6 give 2.
    if ((c & 0xC0) != 0x80) ++n;
  }
  return n;
}

std::vector<std::string> ScreenLines(std::string_view text) {
  // One entry per line, and in it one string per column, each holding a whole UTF-8 character.
  // There is one line from the start, so back() is valid.
  std::vector<std::vector<std::string>> screen(1);
  size_t col = 0;
  size_t i = 0;
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      screen.emplace_back();
      // LF also goes back to the first column, so text with LF alone and text with CR LF give the
      // same lines.
      col = 0;
      ++i;
    } else if (c == '\r') {
      col = 0;
      ++i;
    } else if (c == '\b') {
      if (col > 0) --col;
      ++i;
    } else if (c == '\t') {
      // The column moves to the next multiple of 8, from 3 to 8 and from 8 to 16. Nothing is
      // written, so text already there stays.
      col = (col / 8 + 1) * 8;
      ++i;
    } else if (c == 0x1B && i + 1 < text.size() && text[i + 1] == '[') {
      // A control sequence: skipped up to its final byte.
      i += 2;
      while (i < text.size() && !(text[i] >= 0x40 && text[i] <= 0x7E)) ++i;
      // Steps over the final byte, as the m of ESC[31m. In a sequence cut off by the end of the
      // text i goes one past the size, which still ends the loop.
      ++i;
    } else if (c < 0x20 || c == 0x7F) {
      ++i;  // BEL and other controls show nothing
    } else {
      size_t len = 1;
      while (i + len < text.size() &&
             (static_cast<unsigned char>(text[i + len]) & 0xC0) == 0x80) {
        ++len;
      }
      auto& line = screen.back();
      // Columns skipped by a tab are filled with spaces here. An existing cell is replaced:
      // "abc\rX" gives "Xbc".
      if (line.size() <= col) line.resize(col + 1, " ");
      line[col++] = std::string(text.substr(i, len));
      i += len;
    }
  }
  // A final LF has opened a line with nothing on it; without this "a\n" would give two lines.
  if (screen.size() > 1 && screen.back().empty()) screen.pop_back();
  std::vector<std::string> lines;
  for (auto& cells : screen) {
    while (!cells.empty() && cells.back() == " ") cells.pop_back();
    std::string line;
    for (auto& cell : cells) line += cell;
    lines.push_back(line);
  }
  // Empty text gives no lines at all, while a lone CR gives one empty line.
  if (lines.size() == 1 && lines[0].empty() && text.empty()) lines.clear();
  return lines;
}

}  // namespace kelvo::e2e
