// Settling a new archive before the end of the run.
#include "commands/commit.h"

#include "editions/driver_texts.h"
#include "platform/dos.h"

namespace kelvo {

NewArchiveFate CommitNewArchiveNow(RunContext& run) {
  NewArchiveFate fate =
      run.newArchiveWriter ? run.newArchiveWriter->Settle(0) : SettleNewArchive(run, 0);
  run.newArchiveWriter.reset();
  if (fate == NewArchiveFate::Removed) {
    dos::WriteOut(DriverText.archiveDeleted);
    dos::WriteOut("\n");
  }
  run.buildingArchive = false;
  return fate;
}

}  // namespace kelvo
