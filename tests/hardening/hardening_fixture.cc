// The shared parts of the hardening tests.
#include "tests/hardening/hardening_fixture.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace kelvo::hardening {

// Supplies test data, a size-limited tmpfs and checked program runs for the tests. The three run
// helpers differ only in the status they pass to Checked, which records failures without stopping
// and hands the result back. SmallDisk never throws on a failed mount: it keeps the reason, and
// its later operations do nothing.
std::string Noise(size_t n, uint32_t seed) {
  std::string s(n, '\0');
  uint32_t x = seed * 2654435761u + 1;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    // The low bits of such a sequence repeat after short periods, so the byte comes from bits 23
    // to 30.
    s[i] = char(x >> 23);
  }
  return s;
}

std::string Text(size_t n) {
  std::string s;
  for (int line = 0; s.size() < n; ++line)
    s += "Line " + std::to_string(line) + " of a text that repeats itself quite a lot.\r\n";
  // The loop overshoots by up to a line, so the last line is usually cut short.
  s.resize(n);
  return s;
}

SmallDisk::SmallDisk(const std::string& path, size_t kilobytes) : path_(path) {
  // One private namespace for the whole test process: later disks are
  // mounted in it too.
  static int shared = [] {
    // Runs once per process; the saved errno gives every later disk the same reason.
    if (unshare(CLONE_NEWNS) != 0) return errno;
    // Without this, mounts could still propagate to the parent namespace where "/" is shared.
    if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return errno;
    return 0;
  }();
  if (shared != 0) {
    why_ = std::string("no private mount namespace: ") + std::strerror(shared);
    return;
  }
  mkdir(path.c_str(), 0755);
  std::string options = "size=" + std::to_string(kilobytes) + "k";
  if (mount("tmpfs", path.c_str(), "tmpfs", 0, options.c_str()) != 0) {
    why_ = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
    return;
  }
  ok_ = true;
}

bool SmallDisk::MakeReadOnly() {
  return ok_ && mount(nullptr, path_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

SmallDisk::~SmallDisk() {
  // A lazy unmount succeeds even while files on the disk are still open.
  if (ok_) umount2(path_.c_str(), MNT_DETACH);
}

e2e::RunResult HardeningTest::Checked(e2e::RunResult r, std::optional<int> status) {
  EXPECT_FALSE(r.timedOut) << r.out << r.err;
  EXPECT_EQ(r.signal, 0) << r.out << r.err;
  if (status) {
    EXPECT_EQ(r.status, *status) << r.out << r.err;
  }
  // UBSan can report and carry on, so the status alone would not reveal it.
  EXPECT_EQ(r.err.find("runtime error:"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
  return r;
}

e2e::RunResult HardeningTest::Kelvo(std::vector<std::string> args, std::string cwd,
                                    double timeout) {
  return KelvoEnding(0, std::move(args), std::move(cwd), timeout);
}

e2e::RunResult HardeningTest::KelvoEnding(int status, std::vector<std::string> args,
                                          std::string cwd, double timeout) {
  return Checked(Run(e2e::RequireProgram("kelvo"),
                     {.args = std::move(args), .cwd = std::move(cwd), .timeout = timeout}),
                 status);
}

e2e::RunResult HardeningTest::KelvoEndingAsItSays(std::vector<std::string> args,
                                                  std::string cwd, double timeout) {
  return Checked(Run(e2e::RequireProgram("kelvo"),
                     {.args = std::move(args), .cwd = std::move(cwd), .timeout = timeout}),
                 std::nullopt);
}

::testing::AssertionResult HardeningTest::NoLeftovers(const std::string& rel) {
  for (const std::string& name : Dir().ListTree()) {
    // A plain text prefix: "W" selects "W/X" but also "WORK.TXT".
    if (!rel.empty() && name.rfind(rel, 0) != 0) continue;
    if (name.find(ScratchStart) != std::string::npos || name.find(TempExtension) != std::string::npos)
      return ::testing::AssertionFailure() << "left behind: " << name;
  }
  return ::testing::AssertionSuccess();
}

}  // namespace kelvo::hardening
