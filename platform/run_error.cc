// RunError and QuitRun: the ways a run ends before its command is done.
#include "platform/run_error.h"

namespace kelvo {

void RunError(RunErrorCode code) { throw RunErrorSignal{NumberOf(code)}; }

void QuitRun() { throw RunErrorSignal{0, true}; }

}  // namespace kelvo
