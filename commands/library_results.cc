// Ending the run on the library's failures.
#include "commands/library_results.h"

namespace kelvo {

RunErrorCode RunErrorCodeOf(api::Status status) {
  using api::Status;
  switch (status) {
    case Status::WriteFailed: return RunErrorCode::DiskWrite;
    case Status::DiskFull: return RunErrorCode::DiskFull;
    case Status::TooLarge: return RunErrorCode::ArchiveTooLarge;
    case Status::NewerVersion: return RunErrorCode::NewerVersion;
    case Status::NotAnArchive: return RunErrorCode::NotKelvoFormat;
    case Status::DamagedArchive: return RunErrorCode::ArchiveDamaged;
    case Status::NotFound: return RunErrorCode::ArchiveNotFound;
    case Status::InUse: return RunErrorCode::ArchiveInUse;
    case Status::NamedAsNewCopy: return RunErrorCode::ArchiveNamedAsNewCopy;
    case Status::OutOfMemory: return RunErrorCode::OutOfMemory;
    case Status::Canceled: return RunErrorCode::Canceled;
    // A read that failed, and what the commands never give the library (an
    // argument it cannot use, a file to restore that exists): the archive
    // could not be read as it is.
    case Status::ReadFailed:
    case Status::InvalidArgument:
    case Status::Exists:
    case Status::Ok:
    case Status::End:
    case Status::Stopped: break;
  }
  return RunErrorCode::DiskRead;
}

void Require(api::Status status) {
  if (status == api::Status::Ok) return;
  if (status == api::Status::Stopped) QuitRun();
  RunError(RunErrorCodeOf(status));
}

void Require(const api::EntryResult& result) {
  Require(result.status);
  if (result.badCodeLengthCode) RunError(RunErrorCode::BadHuffmanCode);
}

EntryOutcome OutcomeShown(api::Outcome outcome) {
  using api::Outcome;
  switch (outcome) {
    case Outcome::Good: return EntryOutcome::Good;
    case Outcome::CheckFailed: return EntryOutcome::CheckError;
    case Outcome::Damaged:
    case Outcome::Garbled: return EntryOutcome::Damaged;
    case Outcome::UnknownMethod: return EntryOutcome::UnknownMethod;
    case Outcome::UnsafeName: return EntryOutcome::UnsafeName;
  }
  return EntryOutcome::Damaged;
}

}  // namespace kelvo
