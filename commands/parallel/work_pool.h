// The worker threads of a run now live with the library's reader, which
// restores entries ahead on them; the commands' pipelines include them from
// here as before.
#pragma once
#include "lib/work_pool.h"
