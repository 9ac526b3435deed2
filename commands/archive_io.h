// The archive layer's results as the commands (of the archiver and of the
// self-extractor) take them: a failure ends the run with its run error.
#pragma once
#include "archive/archive_result.h"
#include "archive/format.h"
#include "platform/dos.h"

namespace kelvo {

// Ends the run with the run error of `result` unless it is Ok.
void Require(ArchiveResult result);
// Reads the next entry header: true for an entry, false at the end of the
// archive; any failure ends the run.
bool NextEntry(dos::Handle archive, EntryHeader& entry);
}  // namespace kelvo
