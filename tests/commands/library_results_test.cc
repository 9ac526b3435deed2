// The library's statuses end the archiver's runs as the archive layer's
// results did: every failure the library reports of an archive gives the
// run error (message and exit status) of the same failure met directly, and
// the ends raised inside a call (a break, the Quit answer, no memory) end
// the run as they were raised.
#include <gtest/gtest.h>

#include "archive/archive_result.h"
#include "commands/library_results.h"
#include "lib/results.h"

namespace kelvo {
namespace {

TEST(LibraryResults, EveryArchiveFailureEndsTheRunWithItsOwnError) {
  for (ArchiveResult r : {ArchiveResult::ReadFailed, ArchiveResult::WriteFailed,
                          ArchiveResult::DiskFull, ArchiveResult::TooLarge,
                          ArchiveResult::NewerVersion, ArchiveResult::NotAnArchive,
                          ArchiveResult::DamagedHeader, ArchiveResult::NotFound,
                          ArchiveResult::InUse, ArchiveResult::NamedAsNewCopy}) {
    SCOPED_TRACE(int(r));
    EXPECT_EQ(RunErrorCodeOf(api::impl::StatusOf(r)), RunErrorCodeOf(r));
  }
}

// What ends the run inside a call comes back from it as a status, and ends
// the run again with the same code.
TEST(LibraryResults, AnEndRaisedInsideACallEndsTheRunAsRaised) {
  struct Case {
    RunErrorSignal raised;
  } cases[] = {{{NumberOf(RunErrorCode::Canceled)}},
               {{NumberOf(RunErrorCode::OutOfMemory)}},
               {{0, true}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.raised.code);
    api::Status status = api::impl::Guarded([&]() -> api::Status { throw c.raised; });
    try {
      Require(status);
      ADD_FAILURE() << "the run goes on";
    } catch (const RunErrorSignal& ended) {
      EXPECT_EQ(ended.code, c.raised.code);
      EXPECT_EQ(ended.quit, c.raised.quit);
    }
  }
  EXPECT_NO_THROW(Require(api::Status::Ok));
}

}  // namespace
}  // namespace kelvo
