// The stub opens its own program file as the archive: for reading only (it
// never changes it, so a program file others may only read and run works
// for them too), under a shared lock as every reader does (a run that is
// writing this archive anew holds it, and the stub then ends at once), the
// header found behind the stub's image, and no title printed.
#include "archive/archive_header.h"
#include "commands/archive_io.h"
#include "sfx/sfx.h"

namespace kelvo {

void SfxOpenArchive(SfxRun& run, ArchiveHeader& header) {
  Require(OpenArchive(run.sfxArchive, header, ArchiveAccess::Read));
}

}  // namespace kelvo
