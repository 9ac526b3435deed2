// What an operation of the archive layer ends with. Ok: it did its work; any
// other value names what went wrong. The archive layer never ends the run
// itself: the commands decide, and end it with the run error of the result
// (RunErrorCodeOf). Two ends come from the host layer instead, wherever the
// run happens to be: a break noted during a read or a write (Canceled), and
// running out of memory (OutOfMemory); carrying them back through every
// call as results would change nothing a caller does (platform/dos.h).
#pragma once
#include <cstdint>

#include "platform/run_error.h"

namespace kelvo {

enum class ArchiveResult : uint8_t {
  Ok,
  End,                // ReadEntryHeader: no entry follows; the archive ends here
  ReadFailed,         // a read or seek failed, or the file ended where bytes were due
  WriteFailed,        // a write failed, or a file could not be made or named
  DiskFull,           // fewer bytes were stored than asked
  TooLarge,           // the archive would reach ArchiveSizeLimit (2 GiB)
  NewerVersion,       // the archive's format version is newer than this one
  NotAnArchive,       // no archive signature where the header should be
  DamagedHeader,      // an entry header without its signature, or with a negative size
  NotFound,           // the archive cannot be opened
  InUse,              // another run holds the archive or its new copy
  NamedAsNewCopy,     // the archive's own name is the name of its new copy
  BadCodeLengthCode,  // a Densed block header whose code-length code matches no symbol
};

// The run error that ends a run with `result` (which is neither Ok nor End).
constexpr RunErrorCode RunErrorCodeOf(ArchiveResult result) {
  switch (result) {
    case ArchiveResult::ReadFailed: return RunErrorCode::DiskRead;
    case ArchiveResult::WriteFailed: return RunErrorCode::DiskWrite;
    case ArchiveResult::DiskFull: return RunErrorCode::DiskFull;
    case ArchiveResult::TooLarge: return RunErrorCode::ArchiveTooLarge;
    case ArchiveResult::NewerVersion: return RunErrorCode::NewerVersion;
    case ArchiveResult::NotAnArchive: return RunErrorCode::NotKelvoFormat;
    case ArchiveResult::DamagedHeader: return RunErrorCode::ArchiveDamaged;
    case ArchiveResult::NotFound: return RunErrorCode::ArchiveNotFound;
    case ArchiveResult::InUse: return RunErrorCode::ArchiveInUse;
    case ArchiveResult::NamedAsNewCopy: return RunErrorCode::ArchiveNamedAsNewCopy;
    case ArchiveResult::BadCodeLengthCode: return RunErrorCode::BadHuffmanCode;
    case ArchiveResult::Ok:
    case ArchiveResult::End: break;  // nothing went wrong: never asked
  }
  return RunErrorCode::DiskRead;
}

}  // namespace kelvo
