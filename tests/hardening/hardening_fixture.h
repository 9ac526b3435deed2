// What the hardening tests share: running kelvo in the test's scratch
// directory with the checks every run must pass (the status the test
// expects, no sanitizer report, no hang), pseudo-random test data, the files
// a run must never leave behind, and a small private tmpfs to fill the disk.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/harness.h"

namespace kelvo::hardening {

// The extension of a new archive until it is committed (0xFB "CA") and the
// first letters of the extraction scratch file, as the host spells them.
inline const std::string TempExtension = "\xE2\x88\x9A" "CA";  // U+221A in UTF-8
inline const std::string ScratchStart = "VERDAN";

// Bytes that do not compress (a linear congruential sequence).
std::string Noise(size_t n, uint32_t seed);
// CR LF text that compresses well.
std::string Text(size_t n);

// A tmpfs of `kilobytes` mounted on a directory, in a mount namespace of
// this test process alone (its children, the programs under test, share
// it). Unmounted by the destructor. ok() is false where mounting is not
// permitted; the test then skips.
class SmallDisk {
 public:
  SmallDisk(const std::string& path, size_t kilobytes);
  ~SmallDisk();
  bool ok() const { return ok_; }
  std::string why() const { return why_; }
  // Remounts it read-only: nobody, root included, can change anything on it.
  bool MakeReadOnly();

 private:
  std::string path_;
  bool ok_ = false;
  std::string why_;
};

class HardeningTest : public e2e::E2ETest {
 protected:
  // Runs kelvo in Dir() (or cwd) and checks the run ended by itself with
  // status 0 and without a sanitizer report.
  e2e::RunResult Kelvo(std::vector<std::string> args, std::string cwd = "",
                       double timeout = 60);
  // The same for a run that must end with `status`.
  e2e::RunResult KelvoEnding(int status, std::vector<std::string> args, std::string cwd = "",
                             double timeout = 60);
  // The same with any status: the test compares it with the run's messages.
  e2e::RunResult KelvoEndingAsItSays(std::vector<std::string> args, std::string cwd = "",
                                     double timeout = 60);
  // The run ended by itself, without a sanitizer report, with `status`
  // (unless that is nullopt).
  static e2e::RunResult Checked(e2e::RunResult r, std::optional<int> status = 0);
  // No extraction scratch file and no new archive under its temporary name
  // anywhere below rel.
  ::testing::AssertionResult NoLeftovers(const std::string& rel = "");
};

}  // namespace kelvo::hardening
