// Opening and creating archive files, reading and writing the archive header
// (behind an optional self-extractor prefix), and the archive title lines.
#pragma once
#include "select/short_string.h"
#include <cstdint>

#include "archive/format.h"
#include "select/run_state.h"

namespace kelvo {

// What a command does with the archive it opens. One that only reads it
// (listing, testing, extracting) needs no more than read access, so an
// archive the user may not change can still be read; one that replaces it
// with a new copy (or goes on writing it) opens it for writing as well.
enum class ArchiveAccess : uint8_t { Read, Write };

// Opens the existing file bound to `file` with the access asked for (closing
// it first if it is open; failure RunError 193), reads its header, and prints
// the "Open archive - " title unless the file is the new archive
// (TempArchiveName). Leaves the file at the first entry.
void OpenArchive(BoundFile& file, ArchiveHeader& header, ArchiveAccess access);
// Creates or truncates the file bound to `file` (failure RunError 101) and
// writes its header. Prints nothing.
void CreateArchive(BoundFile& file, ArchiveHeader& header);
// Reads and validates the archive header, skipping a self-extractor prefix
// found by "MZ" at offset 0 through the word at offset 18 (which sets the
// self-extractor flag and switches garbling off). Errors: 100 short read or
// failed seek, 191 no signature, 190 a newer version.
void ReadArchiveHeader(dos::Handle file, ArchiveHeader& header);
// Writes, from position 0, the self-extractor stub when the flag is set and
// the archive header dated now (stored in header.created).
void WriteArchiveHeader(dos::Handle file, ArchiveHeader& header);
// Whether the file `name` begins with the archive signature, directly or
// behind a self-extractor prefix. Reads the file and nothing else: no flag
// of the run changes, and a file that cannot be read is no archive.
bool IsKelvoArchive(std::string_view name);

enum TitleKind : uint8_t { TitleOpen = 0, TitleCreate = 1 };
// An empty line, "Open archive - " or "Create archive - " with the name, the
// archive date line and one more empty line, on standard output. Resets
// LastNameWidth so the next entry shown gets its directory rule.
void ShowArchiveTitle(std::string_view name, uint8_t kind, const ArchiveHeader& header);
// The archive date line without its end, e.g. "Archive date -  Jan 5 1993  14:7:3".
std::string ArchiveDateLine(uint32_t created);
// An entry's date and time as the listings show them, "MM/DD/YYYY HH:MM"
// (the day first in an edition that writes dates so).
ShortString ListingDateTime(uint32_t fileTime);

}  // namespace kelvo
