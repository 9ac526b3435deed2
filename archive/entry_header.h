// Walking an archive entry by entry: reading an entry header, writing one with
// a provisional trailer, rewriting the trailer in place, skipping the data.
#pragma once
#include <cstdint>

#include "archive/archive_result.h"
#include "archive/format.h"
#include "platform/dos.h"

namespace kelvo {

// End when the position is at the end of the file; otherwise reads one entry
// header into entry, leaves the position at its first data byte and gives
// Ok. ReadFailed when the file ends inside the header (or a read fails),
// DamagedHeader when the entry signature is missing or a size field is
// negative.
ArchiveResult ReadEntryHeader(dos::Handle archive, EntryHeader& entry);
// Writes the whole header at the current position, the end of the file (the
// comment exactly when FlagComment is set), records trailerPos, and leaves
// the file at its end, after the header.
ArchiveResult WriteEntryHeader(dos::Handle archive, EntryHeader& entry);
// Writes packedSize, checkValue and method at trailerPos, then seeks to the
// end of the file.
ArchiveResult RewriteEntryTrailer(dos::Handle archive, const EntryHeader& entry);
// Moves from the first data byte to the next entry header.
ArchiveResult SkipEntryData(dos::Handle archive, const EntryHeader& entry);

}  // namespace kelvo
