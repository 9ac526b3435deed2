// Rebuilding an archive without some of its entries: the d command, and
// extraction with /d, which removes exactly the entries it restored.
#pragma once
#include <vector>

namespace kelvo {

class EntryDisplay;

// Removes from the archive bound to ArchiveFile the entries whose place in
// it (0 for the first entry) is marked in `chosen`, through the same
// rebuild as DeleteEntries. Does nothing when the first pattern is "*.*".
void DeleteEntriesAt(EntryDisplay& display, const std::vector<bool>& chosen);

}  // namespace kelvo
