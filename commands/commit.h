// Putting a finished new archive in place during the run, for the commands
// that must not leave that to the end of the run: the move command before
// it deletes files, and an add run with volumes before it deletes what
// remains of the set it replaced.
#pragma once
#include "driver/exit_handler.h"
#include "driver/run_context.h"

namespace kelvo {

// Settles the new archive as a normal end of the run would: a new archive
// holding more than its header replaces the old one (or, when it cannot, is
// kept apart with a line saying where); one of header size is removed (and
// with it the old archive when every entry was deleted), with the "Archive
// deleted. " line. The same for a new archive that a writer the run's
// context holds writes. Afterwards no new archive is being built.
NewArchiveFate CommitNewArchiveNow(RunContext& run);

}  // namespace kelvo
