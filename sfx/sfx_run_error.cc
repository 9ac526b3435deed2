// RunError in the stub: the run ends on the spot, through the exit handler,
// with status 0. The stub is built without C++ exceptions (which would bring
// the unwinder and its tables into every self-extracting archive), so the
// error does not travel up to main as in the archiver; the process ends
// here, the way a DOS program's run-time error ends it.
#include <cstdlib>

#include "platform/run_error.h"
#include "sfx/sfx.h"

namespace kelvo {

void RunError(uint16_t code) {
  static bool ending = false;
  // An error inside the exit handler itself ends the run at once.
  if (ending) std::_Exit(0);
  ending = true;
  SfxExitHandler(code);
  std::exit(0);
}

}  // namespace kelvo
