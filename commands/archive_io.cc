// Ending the run on the archive layer's failures.
#include "commands/archive_io.h"

#include "archive/entry_header.h"
#include "platform/run_error.h"

namespace kelvo {

void Require(ArchiveResult result) {
  if (result != ArchiveResult::Ok) RunError(RunErrorCodeOf(result));
}

bool NextEntry(dos::Handle archive, EntryHeader& entry) {
  ArchiveResult result = ReadEntryHeader(archive, entry);
  if (result == ArchiveResult::End) return false;
  Require(result);
  return true;
}

}  // namespace kelvo
