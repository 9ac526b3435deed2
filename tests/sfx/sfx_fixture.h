// The fixture of the self-extractor tests: the image the build made, a
// self-extracting archive made of it and the bytes of an archive, and runs
// of that archive as a shell runs it, with a private temporary directory for
// the launcher that must be empty again after every run.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/archive/archive_builder.h"
#include "tests/e2e/harness.h"

namespace kelvo::sfx_test {

using Bytes = std::vector<uint8_t>;

// The image file of the build (sfx/sfx_image_en.bin).
const std::string& ImageBytes();
// The 16-bit little-endian word at offset 18.
uint16_t WordAt18(const std::string& bytes);

#define KELVO_REQUIRE_TERMINAL() \
  if (!::kelvo::e2e::TerminalAvailable()) GTEST_SKIP() << "no pseudo-terminals here"

class SfxTest : public e2e::E2ETest {
 protected:
  // Writes the image followed by the archive bytes as `rel`, runnable.
  void MakeSfx(const std::string& rel, const testing::ArchiveBuilder& archive);
  void MakeSfxBytes(const std::string& rel, const std::string& bytes);

  // Runs `./<rel> args...` through /bin/sh, as a user's shell does, without a
  // terminal (standard input at its end, so a question reads Esc: Quit). The
  // run must end with `status`.
  e2e::RunResult RunSfx(const std::string& rel, std::vector<std::string> args, int status = 0);
  // The same through a pseudo-terminal, answering as the steps say.
  e2e::RunResult RunSfxAnswering(const std::string& rel, std::vector<std::string> args,
                                 const std::vector<e2e::Step>& steps, int status = 0);
  // Options of such a run (program /bin/sh).
  e2e::RunOptions SfxOptions(const std::string& rel, std::vector<std::string> args,
                             bool terminal);

  // Every run: the status expected, the launcher's temporary directory left
  // empty, no extraction scratch file in the working directory.
  void CheckClean(const e2e::RunResult& r, int status = 0);

  e2e::TempDir& LauncherTmp() { return launcherTmp_; }

 private:
  e2e::TempDir launcherTmp_{"sfxtmp"};
};

// The banner line the stub starts every run with.
extern const char* const Banner;
// The two usage lines for a program named `name`, as written.
std::string UsageLines(const std::string& name);

}  // namespace kelvo::sfx_test
