// The coding of the files an add run writes on worker threads now lives
// with the library's writer (lib/coding_ahead.h); the add command includes
// it from here for the one run that writes its archive itself.
#pragma once
#include "lib/coding_ahead.h"

namespace kelvo {
using ParallelAdd = CodingAhead;
}  // namespace kelvo
