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

// The run that a RunError ends: the one hook the stub keeps.
SfxRun* RunToEnd = nullptr;

[[noreturn]] void EndRun(const RunErrorSignal& end) {
  SfxRun* run = RunToEnd;
  if (run == nullptr) std::_Exit(ExitStatusOf(end));
  // An error inside the exit handler itself ends the run at once, with the
  // status of the end the handler was working on.
  if (run->ending) std::_Exit(run->endingStatus);
  run->ending = true;
  run->endingStatus = ExitStatusOf(end);
  SfxExitHandler(*run, end.code);
  std::exit(run->endingStatus);
}

}  // namespace

void EndRunsThrough(SfxRun& run) { RunToEnd = &run; }

void RunError(RunErrorCode code) { EndRun(RunErrorSignal{NumberOf(code)}); }

void QuitRun() { EndRun(RunErrorSignal{0, true}); }

}  // namespace kelvo
