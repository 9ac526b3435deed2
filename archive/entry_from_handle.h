// Writing an entry whose bytes come from an open handle rather than from a
// disk file named by its path: bytes a program holds in memory (a stream
// handle, platform/stream_file.h), or a file it opened itself. The entry is
// written exactly as AddFile writes the same bytes.
#pragma once
#include <string_view>

#include "archive/archive_result.h"
#include "archive/entry_writer.h"
#include "archive/format.h"
#include "platform/dos.h"

namespace kelvo {

// Adds the bytes of `source`, from position 0 to its size, as an entry of
// the archive (positioned at its end). The caller fills entry.name,
// entry.attributes and entry.fileTime; every other field is filled anew:
// what was written. The observer hears of the entry as for AddFile
// (AddingStarted with sourceDirectory, then AskComment for its comment). A
// source of 2 GiB or more, or one that gives fewer bytes than its size, is
// ReadFailed; the archive's own failures are those of the block routines.
ArchiveResult AddEntryFromHandle(dos::Handle archive, dos::Handle source,
                                 std::string_view sourceDirectory, EntryHeader& entry,
                                 const EntryWriting& writing);

}  // namespace kelvo
