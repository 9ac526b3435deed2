// The stub opens its own program file as the archive: for reading only (it
// never changes it, so a program file others may only read and run works
// for them too), the header found behind the stub's image, and no title
// printed.
#include "archive/archive_header.h"
#include "platform/dos.h"
#include "platform/run_error.h"
#include "sfx/sfx.h"

namespace kelvo {

void SfxOpenArchive(ArchiveHeader& header) {
  header.name = SfxArchive.name;
  if (SfxArchive.IsOpen()) dos::Close(SfxArchive.handle);
  SfxArchive.handle = dos::NoHandle;
  // Read under a shared lock, as every reader does: a run that is writing
  // this archive anew holds it, and the stub then ends at once.
  dos::LockResult lock = dos::LockResult::Missing;
  if (!SfxArchive.name.empty()) SfxArchive.handle = dos::OpenReadShared(SfxArchive.name.view(), lock);
  if (lock == dos::LockResult::Busy) RunError(RunErrorCode::ArchiveInUse);
  if (SfxArchive.handle == dos::NoHandle) RunError(RunErrorCode::ArchiveNotFound);
  ReadArchiveHeader(SfxArchive.handle, header);
}

}  // namespace kelvo
