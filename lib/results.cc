// Statuses and outcomes, their names, and the mapping from the archive layer.
#include "lib/results.h"

namespace kelvo::api {

// Turns the archive layer's results, entry outcomes and run-end signals into the public statuses
// and outcomes, and gives those their names. The two StatusOf overloads serve two paths: one maps
// a result that was returned, the other a signal that Guarded caught. Each switch is followed by,
// or ends in, a fallback, so a value without a case still gives a defined answer. The names are
// string literals, so a caller may keep the pointer and must not free it.
const char* StatusName(Status status) {
  switch (status) {
    case Status::Ok: return "Ok";
    case Status::End: return "End";
    case Status::InvalidArgument: return "InvalidArgument";
    case Status::NotFound: return "NotFound";
    case Status::NotAnArchive: return "NotAnArchive";
    case Status::NewerVersion: return "NewerVersion";
    case Status::DamagedArchive: return "DamagedArchive";
    case Status::ReadFailed: return "ReadFailed";
    case Status::WriteFailed: return "WriteFailed";
    case Status::DiskFull: return "DiskFull";
    case Status::TooLarge: return "TooLarge";
    case Status::InUse: return "InUse";
    case Status::NamedAsNewCopy: return "NamedAsNewCopy";
    case Status::Exists: return "Exists";
    case Status::OutOfMemory: return "OutOfMemory";
    case Status::Canceled: return "Canceled";
    case Status::Stopped: return "Stopped";
  }
  // Reached by a value outside the listed ones, such as a number cast to Status; the result is
  // therefore never null.
  return "Unknown";
}

const char* OutcomeName(Outcome outcome) {
  switch (outcome) {
    case Outcome::Good: return "Good";
    case Outcome::CheckFailed: return "CheckFailed";
    case Outcome::Damaged: return "Damaged";
    case Outcome::Garbled: return "Garbled";
    case Outcome::UnknownMethod: return "UnknownMethod";
    case Outcome::UnsafeName: return "UnsafeName";
  }
  return "Unknown";
}

namespace impl {

// Nearly one to one; DamagedHeader is the one that changes its name, to DamagedArchive.
Status StatusOf(ArchiveResult result) {
  switch (result) {
    case ArchiveResult::Ok: return Status::Ok;
    case ArchiveResult::End: return Status::End;
    case ArchiveResult::ReadFailed: return Status::ReadFailed;
    case ArchiveResult::WriteFailed: return Status::WriteFailed;
    case ArchiveResult::DiskFull: return Status::DiskFull;
    case ArchiveResult::TooLarge: return Status::TooLarge;
    case ArchiveResult::NewerVersion: return Status::NewerVersion;
    case ArchiveResult::NotAnArchive: return Status::NotAnArchive;
    case ArchiveResult::DamagedHeader: return Status::DamagedArchive;
    case ArchiveResult::NotFound: return Status::NotFound;
    case ArchiveResult::InUse: return Status::InUse;
    case ArchiveResult::NamedAsNewCopy: return Status::NamedAsNewCopy;
    // Decoding takes it for damaged data; it is never a call's status.
    case ArchiveResult::BadCodeLengthCode: return Status::ReadFailed;
  }
  // A result without a case must count as a failure: callers go on when they see Ok.
  return Status::ReadFailed;
}

Outcome OutcomeOf(EntryOutcome outcome, bool garbled) {
  switch (outcome) {
    case EntryOutcome::Good: return Outcome::Good;
    case EntryOutcome::CheckError: return Outcome::CheckFailed;
    // The flag matters for damaged data alone: Damaged with garbled set gives Garbled, while
    // CheckError with garbled set still gives CheckFailed.
    case EntryOutcome::Damaged: return garbled ? Outcome::Garbled : Outcome::Damaged;
    case EntryOutcome::UnknownMethod: return Outcome::UnknownMethod;
    case EntryOutcome::UnsafeName: return Outcome::UnsafeName;
  }
  return Outcome::Damaged;
}

Status StatusOf(const RunErrorSignal& signal) {
  // Tested before the code, which is then ignored: a signal with quit set and the code for
  // Canceled gives Stopped, not Canceled.
  if (signal.quit) return Status::Stopped;
  switch (signal.code) {
    case NumberOf(RunErrorCode::Canceled): return Status::Canceled;
    case NumberOf(RunErrorCode::OutOfMemory):
    case NumberOf(RunErrorCode::InvalidRelease): return Status::OutOfMemory;
    case NumberOf(RunErrorCode::DiskWrite): return Status::WriteFailed;
    case NumberOf(RunErrorCode::DiskFull): return Status::DiskFull;
    // The code is compared as a number, so it can hold values that match no case here; those are
    // reported as a failed read.
    default: return Status::ReadFailed;
  }
}

}  // namespace impl
}  // namespace kelvo::api
