// The end of the stub's run on a RunError or the Quit answer. The stub is
// built without C++ exceptions (sfx/CMakeLists.txt says why), so the end
// does not travel up to main as in the archiver: RunError and QuitRun end
// the run where they are raised, here, through the exit handler and with the
// status of the way it ended (the RunError's code, or ExitQuit), the way a
// DOS program's run-time error ends it.
#include <cstdlib>

#include "platform/run_error.h"
#include "sfx/sfx.h"

namespace kelvo {
namespace {

// The run that a RunError ends: the one process-wide hook the stub keeps,
// a pointer to its context and nothing else.
SfxRun* RunToEnd = nullptr;

}  // namespace

void EndRunsThrough(SfxRun& run) { RunToEnd = &run; }

void EndRunInPlace(const RunErrorSignal& end) {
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

}  // namespace kelvo
