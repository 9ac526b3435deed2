// Opening and creating archives as the archiver's commands do: an archive
// opened shows its title (but the new archive, opened again to be tested),
// a self-extracting archive turns the run's self-extractor flag on and its
// key off, and a new archive gets the stub when the flag is on.
#pragma once
#include "archive/archive_header.h"
#include "commands/entry_display.h"

namespace kelvo {

// Opens the archive bound to `file` with the access asked for and shows its
// "Open archive - " title, unless it is the new archive. A self-extracting
// archive turns the self-extractor flag on (a rewrite keeps the stub) and
// the key off (its entries are never unscrambled), for the rest of the run.
void OpenForCommand(BoundFile& file, ArchiveHeader& header, ArchiveAccess access,
                    EntryDisplay& display);
// Creates the new archive, TempArchiveFile, which is to replace ArchiveFile:
// behind the self-extractor image when the flag is on. Prints nothing.
void CreateForCommand(ArchiveHeader& header);

}  // namespace kelvo
