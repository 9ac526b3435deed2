// The archive commands: the add family (add, new, freshen, update, move,
// self-extracting, volumes), extract and test, list with the walk over
// matching archives and volumes, and delete. The program driver calls one
// of RunAddCommand, DeleteEntries or ForEachArchive per run, with the run's
// context.
#pragma once
#include "archive/bound_file.h"
#include "driver/run_context.h"
#include "kelvo/reader.hpp"
#include "platform/run_error.h"

namespace kelvo {

namespace api {
struct Entry;
class Reader;
}
class EntryDisplay;

// ---- List and the archive walk ----------------------------------------------
// Lists (extract false) or extracts/tests (extract true) every archive that
// the archive name names, then the further volumes when a volume size was
// given. RunErrorCode::ArchiveNotFound when the archive word names no
// archive.
CommandResult ForEachArchive(RunContext& run, bool extract);
// The table of the archive file named by run.archiveFile, read through the
// library.
void ListArchive(RunContext& run, EntryDisplay& display);
// One line of the table for one entry; with showComment an entry's comment
// takes the place of the columns after its method.
void ListLine(const api::Entry& entry, bool showComment);

// ---- Extract and test -------------------------------------------------------
// Extracts or tests the selected entries of one archive; with /d (not
// testing) the extracted entries are then deleted from it. On the run's
// thread alone run.archiveFile is read through `reader` (closed again at
// the end), which the walk keeps for all its archives: what an entry leaves
// in the reader's decoding buffers is there for the next archive's entries,
// as it always was over the archives of one run.
CommandResult ExtractArchive(RunContext& run, BoundFile& archive, EntryDisplay& display,
                             api::Reader* reader = nullptr);
// The add family's test of the new archive (the volume) a writer goes on
// writing, read through the library's reader, which `opener` opens on it as
// it stands (the writer's OpenNewCopy).
class NewCopyOpener {
 public:
  virtual api::Status Open(api::Reader& reader, const api::ReadOptions& options) = 0;

 protected:
  ~NewCopyOpener() = default;
};
CommandResult TestNewCopy(RunContext& run, NewCopyOpener& opener, EntryDisplay& display);

// ---- Delete -----------------------------------------------------------------
// Rewrites the archive named by run.archiveFile without the entries the
// patterns name, through the library, and puts the new copy in its place.
// Does nothing when the first pattern is "*.*". NotReplaced when the new
// copy could not take the old one's place (a line says where it was kept).
CommandResult DeleteEntries(RunContext& run);

// ---- Add family ---------------------------------------------------------------
// The add family's command. EntriesFailed when a file it was to add was
// left out of the selection with a line, or (with /t) the test of a new
// archive or volume found a failed entry.
CommandResult RunAddCommand(RunContext& run);

}  // namespace kelvo
