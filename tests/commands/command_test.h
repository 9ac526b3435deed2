// The fixture the command tests share: running kelvo in the test's scratch
// directory (with a terminal for the questions), the entries of an archive
// on disk, and the check that no scratch or new-archive file is left.
#pragma once
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/commands/archive_bytes.h"
#include "tests/e2e/harness.h"

namespace kelvo::commands_test {

// Questions need a pseudo-terminal; where none can be made the test is
// skipped rather than failed.
#define KELVO_REQUIRE_TERMINAL() \
  if (!::kelvo::e2e::TerminalAvailable()) GTEST_SKIP() << "no pseudo-terminals here"

// Bytes that do not compress, the same for the same seed.
inline std::string Noise(size_t n, uint32_t seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) {
    seed = seed * 1103515245u + 12345u;
    s[i] = static_cast<char>(seed >> 23);
  }
  return s;
}

class CommandTest : public e2e::E2ETest {
 protected:
  // Runs kelvo; the run must end with status 0.
  e2e::RunResult Kelvo(std::vector<std::string> args,
                       std::optional<std::string> input = std::nullopt) {
    return KelvoEnding(0, std::move(args), std::move(input));
  }
  // Runs kelvo; the run must end with `status`.
  e2e::RunResult KelvoEnding(int status, std::vector<std::string> args,
                             std::optional<std::string> input = std::nullopt) {
    return Checked(
        Run(e2e::RequireProgram("kelvo"), {.args = std::move(args), .input = std::move(input)}),
        status);
  }
  // Runs with a terminal, answering the questions as the steps say; the run
  // must end with `status`.
  e2e::RunResult KelvoAnswering(std::vector<std::string> args, std::vector<e2e::Step> steps,
                                int status = 0) {
    return Checked(RunScript(e2e::RequireProgram("kelvo"),
                             {.args = std::move(args), .terminal = true}, steps),
                   status);
  }
  // The run ended with `status` and without a report of the sanitizers.
  static e2e::RunResult Checked(e2e::RunResult r, int status = 0) {
    EXPECT_EQ(r.status, status) << r.out << r.err;
    EXPECT_EQ(r.err.find("runtime error:"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
    return r;
  }
  // The stored names of an archive's entries, in order, each followed by ";".
  std::string Names(const std::string& rel) {
    std::string names;
    for (const EntrySpan& e : ParseArchive(Dir().ReadFile(rel))) names += e.name + ";";
    return names;
  }
  EntrySpan Entry(const std::string& rel, const std::string& name) {
    for (const EntrySpan& e : ParseArchive(Dir().ReadFile(rel)))
      if (e.name == name) return e;
    ADD_FAILURE() << name << " not in " << rel;
    return EntrySpan();
  }
  // No extraction scratch file and no new archive under its temporary name.
  bool NoScratchFiles() {
    for (const std::string& name : Dir().ListTree())
      if (name.find("VERDAN") != std::string::npos || name.find(TempExt) != std::string::npos)
        return false;
    return true;
  }
};

}  // namespace kelvo::commands_test
