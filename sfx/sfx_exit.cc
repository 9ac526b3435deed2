// The stub's exit handler, run at every end of the program: the run-time
// error report (or the line saying that another run works on the archive),
// the archive closed, the scratch file removed, and one final newline. The caller then ends the process with the run's status.
#include <string>

#include "editions/sfx_texts.h"
#include "platform/dos.h"
#include "select/decimal.h"
#include "sfx/sfx.h"

namespace kelvo {

void SfxExitHandler(SfxRun& run, uint16_t code) {
  dos::DisableBreak();
  std::string message;
  if (code == NumberOf(RunErrorCode::ArchiveInUse)) {
    message = SfxText.archiveInUse;
  } else if (code != 0) {
    message = SfxText.runTimeError;
    message += DecimalField(code, 4).view();
    message += SfxText.runTimeEnd;
  }
  run.sfxArchive.Close();
  run.extractTempFile.Remove();
  if (!message.empty()) dos::WriteOut(message + "\n");
  dos::WriteOut("\n");
  dos::FlushOut();
  dos::RestoreTerminal();
}

}  // namespace kelvo
