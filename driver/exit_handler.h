// The end of every run: the message of the code the run ended with, the
// commit or removal of a new archive, the removal of the extraction scratch
// file and the "Time of work: " line, all settled from the run's context.
#pragma once
#include <cstdint>

#include "driver/new_archive_writer.h"
#include "driver/run_context.h"
#include "select/short_string.h"

namespace kelvo {

// The message of a RunError code: empty for 0; the archive codes (189 to
// 193, 196 and 198) name archiveName; codes without a message of their own
// give the unnamed error text with the code right-aligned in 4 characters.
ShortString RunErrorMessage(uint16_t code, const ShortString& archiveName);

// Closes both archives and puts the new archive in place of the old one (the
// file bound to archiveFile) in one step, so that there is always an archive
// under that name. When that fails both files stay, one line says where the
// new archive was kept, and the result is false.
bool FinalizeArchive(RunContext& run);

// The line that says a new archive could not take the place of `archive`
// and was kept under `keptAs`.
ShortString NotReplacedLine(const ShortString& archive, const ShortString& keptAs);

// Settles the new archive as the end of a run with `code` does: with code 0 a
// new archive holding more than its header replaces the old one (KeptApart
// when that failed and both stay); otherwise, or when it holds only its
// header, it is removed (and with it the old archive when the code is 0 and
// every entry was deleted).
NewArchiveFate SettleNewArchive(RunContext& run, uint16_t code);

// Runs once at the end of every run with the code it ended with (0 for a
// normal end and the Quit answer). Never raises a RunError itself. True when
// the new archive could not take the old one's place (and was kept apart).
bool ExitHandler(RunContext& run, uint16_t code);

}  // namespace kelvo
