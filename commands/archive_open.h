// Opening and creating archives as the archiver's commands do: an archive
// opened shows its title (but the new archive, opened again to be tested),
// a self-extracting archive turns the run's self-extractor flag on and its
// key off, and a new archive gets the stub when the flag is on.
#pragma once
#include "archive/archive_header.h"
#include "commands/entry_display.h"
#include "driver/run_context.h"

namespace kelvo {

// Opens the archive bound to `file` with the access asked for and shows its
// "Open archive - " title, unless it is the run's new archive. A
// self-extracting archive turns the self-extractor flag on (a rewrite keeps
// the stub) and the key off (its entries are never unscrambled), for the
// rest of the run. A failure ends the run.
void OpenForCommand(RunContext& run, BoundFile& file, ArchiveHeader& header, ArchiveAccess access,
                    EntryDisplay& display);
// Creates the run's new archive, which is to replace the archive bound to
// run.archiveFile: behind the self-extractor image when the flag is on.
// Prints nothing; a failure ends the run.
void CreateForCommand(RunContext& run, ArchiveHeader& header);

}  // namespace kelvo
