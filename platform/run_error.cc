// RunError and QuitRun: the ways a run ends before its command is done.
#include "platform/run_error.h"

namespace kelvo {

namespace {

[[noreturn]] void EndRun(const RunErrorSignal& end) {
#if __cpp_exceptions
  throw end;
#else
  EndRunInPlace(end);
#endif
}

}  // namespace

void RunError(RunErrorCode code) { EndRun(RunErrorSignal{NumberOf(code)}); }

void QuitRun() { EndRun(RunErrorSignal{0, true}); }

}  // namespace kelvo
