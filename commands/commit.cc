// Settling a new archive before the end of the run.
#include "commands/commit.h"

#include "driver/exit_handler.h"
#include "editions/driver_texts.h"
#include "platform/dos.h"
#include "select/run_state.h"

namespace kelvo {

NewArchiveFate CommitNewArchiveNow() {
  NewArchiveFate fate = SettleNewArchive(0);
  if (fate == NewArchiveFate::Removed) {
    dos::WriteOut(DriverText.archiveDeleted);
    dos::WriteOut("\n");
  }
  BuildingArchive = false;
  DeletedEveryEntry = false;
  return fate;
}

}  // namespace kelvo
