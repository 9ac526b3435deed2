// The library's statuses end the archiver's runs as the archive layer's
// results did: every failure the library reports of an archive gives the
// run error (message and exit status) of the same failure met directly, and
// the ends raised inside a call (a break, the Quit answer, no memory) end
// the run as they were raised.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <csignal>
#include <filesystem>

#include "archive/archive_result.h"
#include "commands/entry_texts.h"
#include "commands/library_results.h"
#include "kelvo/writer.hpp"
#include "lib/results.h"
#include "platform/dos.h"
#include "tests/platform/scratch.h"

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

// Each of the library's outcomes shows the verdict the archive layer's own
// outcome of that entry showed: a scrambled entry that could not be
// restored says "damaged or garbled" as a damaged one does.
TEST(LibraryResults, EachOutcomeShowsItsOwnVerdict) {
  struct Case {
    api::Outcome outcome;
    EntryOutcome shown;
  } cases[] = {{api::Outcome::Good, EntryOutcome::Good},
               {api::Outcome::CheckFailed, EntryOutcome::CheckError},
               {api::Outcome::Damaged, EntryOutcome::Damaged},
               {api::Outcome::Garbled, EntryOutcome::Damaged},
               {api::Outcome::UnknownMethod, EntryOutcome::UnknownMethod},
               {api::Outcome::UnsafeName, EntryOutcome::UnsafeName}};
  for (const Case& c : cases) {
    SCOPED_TRACE(api::OutcomeName(c.outcome));
    for (bool agrees : {false, true})
      EXPECT_EQ(VerdictText(OutcomeShown(c.outcome), agrees), VerdictText(c.shown, agrees));
  }
}

// A restore that ended Ok goes on, even with a damaged entry; one that
// failed ends the run with its status's error; a bad code-length code ends
// it with the error of that damage (the library itself goes on there).
TEST(LibraryResults, AnEntrysRestoreEndsTheRunAsTheArchiveLayersDid) {
  api::EntryResult damaged{api::Status::Ok, api::Outcome::Damaged};
  EXPECT_NO_THROW(Require(damaged));
  struct Case {
    api::EntryResult result;
    RunErrorCode code;
  } cases[] = {{{api::Status::DiskFull, api::Outcome::Good}, RunErrorCode::DiskFull},
               {{api::Status::WriteFailed, api::Outcome::Good}, RunErrorCode::DiskWrite},
               {{api::Status::Ok, api::Outcome::Damaged, false, true},
                RunErrorCodeOf(ArchiveResult::BadCodeLengthCode)},
               {{api::Status::Ok, api::Outcome::Garbled, false, true},
                RunErrorCodeOf(ArchiveResult::BadCodeLengthCode)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(NumberOf(c.code));
    try {
      Require(c.result);
      ADD_FAILURE() << "the run goes on";
    } catch (const RunErrorSignal& ended) {
      EXPECT_EQ(ended.code, NumberOf(c.code));
    }
  }
}

// A break noted before the writer begins its new copy ends the call at the
// first write of its header, once the file is made: the writer removes that
// file, as it removes any new copy it made (the delete command had left one
// behind after a break in that moment).
TEST(LibraryResults, ABreakWhileTheNewCopyIsBegunLeavesNoNewCopy) {
  std::string dir = (std::filesystem::temp_directory_path() / "kelvo-break-XXXXXX").string();
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  // In a child, so that the break handlers stay out of the test runner.
  test::ChildResult child = test::RunChild(
      [&dir] {
        dos::InstallBreakHandlers();
        std::raise(SIGINT);
        {
          api::Writer writer;
          if (writer.Create(dir + "/ARC.KLV") == api::Status::Ok) return 1;
        }
        return std::filesystem::is_empty(dir) ? 0 : 2;
      },
      "");
  EXPECT_EQ(child.status, 0) << child.output;
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kelvo
