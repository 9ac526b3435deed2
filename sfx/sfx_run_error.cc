// RunError and QuitRun in the stub: the run ends on the spot, through the
// exit handler, with the status of the way it ended: the RunError's code, or
// ExitQuit for the Quit answer. The stub is built without C++ exceptions
// (which would bring the unwinder and its tables into every self-extracting
// archive), so the end does not travel up to main as in the archiver; the
// process ends here, the way a DOS program's run-time error ends it.
#include <cstdlib>

#include "platform/run_error.h"
#include "sfx/sfx.h"

namespace kelvo {
namespace {

[[noreturn]] void EndRun(const RunErrorSignal& end) {
  static bool ending = false;
  // An error inside the exit handler itself ends the run at once, with the
  // status of the end the handler was working on.
  static int endingStatus = 0;
  if (ending) std::_Exit(endingStatus);
  ending = true;
  endingStatus = ExitStatusOf(end);
  SfxExitHandler(end.code);
  std::exit(endingStatus);
}

}  // namespace

void RunError(RunErrorCode code) { EndRun(RunErrorSignal{NumberOf(code)}); }

void QuitRun() { EndRun(RunErrorSignal{0, true}); }

}  // namespace kelvo
