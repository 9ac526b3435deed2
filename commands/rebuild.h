// Rewriting an archive without some of its entries: extraction with /d,
// which removes exactly the entries it restored, as the d command removes
// the entries its patterns name.
#pragma once
#include <vector>

#include "commands/commands.h"
#include "driver/run_context.h"

namespace kelvo {

class EntryDisplay;

// Removes from the archive bound to run.archiveFile the entries whose place
// in it (0 for the first entry) is marked in `chosen`, through the same
// rewrite as DeleteEntries, and puts the new copy in its place at once (the
// next archive of the walk is opened only afterwards). Does nothing when the
// first pattern is "*.*". NotReplaced when the new copy could not take the
// archive's place (the line says where it is kept); otherwise Complete.
CommandResult DeleteEntriesAt(RunContext& run, EntryDisplay& display,
                              const std::vector<bool>& chosen);

}  // namespace kelvo
