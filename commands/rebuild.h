// Rebuilding an archive without some of its entries: the d command, and
// extraction with /d, which removes exactly the entries it restored.
#pragma once
#include <vector>

#include "driver/run_context.h"

namespace kelvo {

class EntryDisplay;

// Removes from the archive bound to run.archiveFile the entries whose place
// in it (0 for the first entry) is marked in `chosen`, through the same
// rebuild as DeleteEntries. Does nothing when the first pattern is "*.*".
void DeleteEntriesAt(RunContext& run, EntryDisplay& display, const std::vector<bool>& chosen);

}  // namespace kelvo
