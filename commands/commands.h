// The archive commands: the add family (add, new, freshen, update, move,
// self-extracting, volumes), extract and test, list with the walk over
// matching archives and volumes, and delete. The program driver calls one
// of RunAddCommand, DeleteEntries or ForEachArchive per run.
#pragma once
#include "platform/run_error.h"
#include "select/run_state.h"

namespace kelvo {

struct EntryHeader;
class EntryDisplay;

// ---- List and the archive walk ----------------------------------------------
// Lists (extract false) or extracts/tests (extract true) every archive that
// ArchiveName names, then the further volumes when a volume size was given.
// RunError 193 when the archive word names no archive.
CommandResult ForEachArchive(bool extract);
// The table of the archive bound to ArchiveFile.
void ListArchive(EntryDisplay& display);
// One line of the table for one entry.
void ListLine(const EntryHeader& entry);

// ---- Extract and test -------------------------------------------------------
// Extracts or tests the selected entries of one archive; with /d (not
// testing) the extracted entries are then deleted from it.
CommandResult ExtractArchive(BoundFile& archive, EntryDisplay& display);

// ---- Delete -----------------------------------------------------------------
// Rebuilds the archive bound to ArchiveFile without the entries the
// patterns name. Does nothing when the first pattern is "*.*".
void DeleteEntries();
void DeleteEntries(EntryDisplay& display);

// ---- Add family ---------------------------------------------------------------
// With /t, EntriesFailed when the test of a new archive (or volume) found a
// failed entry.
CommandResult RunAddCommand();

}  // namespace kelvo
