// Writing entries into a new archive: AddFile turns one disk file into an
// entry (Stored for at most 60 bytes, Densed above), CopyEntry carries an
// entry of the old archive over unchanged.
#pragma once
#include <cstdint>
#include <string_view>

#include "archive/archive_result.h"
#include "archive/entry_observer.h"
#include "archive/format.h"
#include "densed/densed.h"
#include "platform/dos.h"

namespace kelvo {

// Files of at most this many bytes are Stored, larger ones Densed.
constexpr int32_t StoredLimit = 60;
// CopyEntry moves data in pieces of the whole WorkBuffer.
constexpr size_t CopyPiece = 65504;

// What the entry writer works with besides the files: the run's encoder (its
// buffers), the key entries are scrambled under (0: none), and who hears of
// each step.
struct EntryWriting {
  DensedEncoder& encoder;
  uint16_t key;
  EntryObserver& observer;
};

// Adds the disk file selected as sourcePath to the archive (positioned at its
// end), and fills every field of entry anew: what was written. The entry is
// stored under storedName when one is given (an entry freshened in place
// keeps its name), else under the source's path without its drive. A source
// that cannot be opened or read whole is ReadFailed; the archive's own
// failures are those of the block routines.
ArchiveResult AddFile(dos::Handle archive, std::string_view sourcePath, EntryHeader& entry,
                      const EntryWriting& writing, std::string_view storedName = {});
// Copies the entry whose header was just read from oldArchive (positioned at
// its first data byte) into newArchive (at its end), header and data as they
// are, through the encoder's WorkBuffer. Afterwards both files are
// positioned after the entry. An old archive that does not hold the data its
// header claims is ReadFailed, and a copy that would make the new archive
// reach 2 GiB TooLarge, both before anything is written.
ArchiveResult CopyEntry(dos::Handle oldArchive, dos::Handle newArchive, EntryHeader& entry,
                        DensedEncoder& encoder);

}  // namespace kelvo
