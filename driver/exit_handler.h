// The end of every run: the message of the code the run ended with, the
// commit or removal of a new archive, the removal of the extraction scratch
// file and the "Time of work: " line.
#pragma once
#include <cstdint>

#include "archive/scratch_file.h"
#include "select/short_string.h"

namespace kelvo {

// Set by the delete step when it left no entry in the new archive. A new
// archive of header size only then means "every entry was deleted", and the
// old archive is removed with it; for any other reason a header-only new
// archive is removed and the old archive stays as it was.
extern bool DeletedEveryEntry;
// The scratch file of the entry being extracted; the exit handler removes
// one that is left.
extern ScratchFile ExtractTempFile;

// The message of a RunError code: empty for 0; the archive codes (190 to
// 193, 196 and 198) name ArchiveName; codes without a message of their own
// give the unnamed error text with the code right-aligned in 4 characters.
ShortString RunErrorMessage(uint16_t code);

// Closes both archives and puts the new archive in place of the old one (the
// file bound to ArchiveFile) in one step, so that there is always an archive
// under that name. When that fails both files stay, one line says where the
// new archive was kept, and the result is false.
bool FinalizeArchive();

// What settling the new archive did with it.
enum class NewArchiveFate { Replaced, KeptApart, Removed };

// Settles the new archive as the end of a run with `code` does: with code 0 a
// new archive holding more than its header replaces the old one (KeptApart
// when that failed and both stay); otherwise, or when it holds only its
// header, it is removed (and with it the old archive when the code is 0 and
// every entry was deleted).
NewArchiveFate SettleNewArchive(uint16_t code);

// Runs once at the end of every run with the code it ended with (0 for a
// normal end and the Quit answer). Never raises a RunError itself. True when
// the new archive could not take the old one's place (and was kept apart).
bool ExitHandler(uint16_t code);

}  // namespace kelvo
