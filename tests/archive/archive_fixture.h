// Common set-up of the archive tests: what a run hands the archive layer
// (the encoder and decoder, the key, the options the display reads, the two
// archive files, the scratch file), the archiver's display of the entries,
// and a fresh working directory.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "archive/archive_result.h"
#include "archive/bound_file.h"
#include "archive/scratch_file.h"
#include "commands/entry_display.h"
#include "densed/densed.h"
#include "driver/command_line.h"
#include "platform/dos.h"
#include "platform/run_error.h"
#include "tests/archive/archive_builder.h"

namespace kelvo::testing {

class ArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override { dos::FlushOut(); }
  // The files a test left open are closed, and the locks a run would give
  // up at its end are given up.
  void TearDown() override { EndRun(); }
  // Ends the run the test stands for, and starts another with what a run
  // starts with.
  void EndRun() {
    archiveFile_.Close();
    tempArchiveFile_.Close();
    scratch_.Remove();
    dos::ReleaseLocks();
    archiveFile_ = BoundFile();
    tempArchiveFile_ = BoundFile();
    options_ = Options();
    key_ = 0;
  }
  // The run's encoder and decoder, made once as the program makes them at
  // start-up.
  static DensedEncoder& Encoder() {
    static DensedEncoder encoder;
    return encoder;
  }
  static DensedDecoder& Decoder() {
    static DensedDecoder decoder;
    return decoder;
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
  Options options_;
  uint16_t key_ = 0;  // the run's key: 0, none
  BoundFile archiveFile_;
  BoundFile tempArchiveFile_;
  ScratchFile scratch_;
  // The entries' lines, as the archiver's commands show them.
  EntryDisplay display_{options_};
};

// The run error a result ends the run with, by its number; -1 for Ok.
inline int CodeOf(ArchiveResult result) {
  return result == ArchiveResult::Ok ? -1 : NumberOf(RunErrorCodeOf(result));
}

}  // namespace kelvo::testing
