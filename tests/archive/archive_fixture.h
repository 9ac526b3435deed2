// Common set-up of the archive tests: the run's globals back at their start
// values, the run's encoder and decoder, the archiver's display of the
// entries, and a fresh working directory.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "archive/archive_result.h"
#include "commands/entry_display.h"
#include "densed/densed.h"
#include "platform/dos.h"
#include "platform/run_error.h"
#include "select/run_state.h"
#include "tests/archive/archive_builder.h"

namespace kelvo::testing {

class ArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetRunState();
    // The run's encoder and decoder, made once as the program makes them at
    // start-up.
    static DensedEncoder encoder;
    static DensedDecoder decoder;
    TheEncoder = &encoder;
    TheDecoder = &decoder;
    dos::FlushOut();
  }
  // Standard output written by fn, as UTF-8.
  template <typename Fn>
  std::string Output(Fn fn) {
    dos::FlushOut();
    ::testing::internal::CaptureStdout();
    try {
      fn();
    } catch (...) {
      dos::FlushOut();
      ::testing::internal::GetCapturedStdout();
      throw;
    }
    dos::FlushOut();
    return ::testing::internal::GetCapturedStdout();
  }

  ScopedWorkDir dir_;
  // The entries' lines, as the archiver's commands show them.
  EntryDisplay display_{TheOptions};
};

// The run error a result ends the run with, by its number; -1 for Ok.
inline int CodeOf(ArchiveResult result) {
  return result == ArchiveResult::Ok ? -1 : NumberOf(RunErrorCodeOf(result));
}

// The RunError code fn ends with, or -1 when it returns.
template <typename Fn>
int RunErrorOf(Fn fn) {
  try {
    fn();
  } catch (const RunErrorSignal& e) {
    return e.code;
  }
  return -1;
}

}  // namespace kelvo::testing
