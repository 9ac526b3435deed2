// RunError: the one way a failing operation ends the run.
#include "platform/run_error.h"

namespace kelvo {

void RunError(uint16_t code) { throw RunErrorSignal{code}; }

}  // namespace kelvo
