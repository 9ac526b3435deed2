// What every command does once the library has opened an archive for it:
// its "Open archive - " title (but not for the run's own new archive, opened
// again to be tested), and a self-extracting archive turns the run's
// self-extractor flag on (a rewrite keeps the stub) and its key off (its
// entries are never unscrambled) for the rest of the run.
#pragma once
#include "commands/entry_display.h"
#include "driver/run_context.h"
#include "kelvo/types.hpp"

namespace kelvo {

void ArchiveOpened(RunContext& run, const api::ArchiveInfo& archive, EntryDisplay& display);

}  // namespace kelvo
