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

// A run that writes an archive holds it, and the new copy it writes, for
// the whole run (an exclusive lock); a run that reads one holds it while it
// reads it (a shared lock). Another run that cannot have its lock ends at
// once with RunErrorCode::ArchiveInUse, having changed nothing.
//
// Locks the existing archive bound to `file` for the rest of the run, as a
// run that replaces it must. Nothing happens when there is no such file.
void ClaimArchive(const BoundFile& file);
// Opens the existing file bound to `file` with the access asked for (closing
// it first if it is open; failure RunError 193), holding it as above, reads
// its header, and prints the "Open archive - " title unless the file is the
// new archive (TempArchiveName). Leaves the file at the first entry.
void OpenArchive(BoundFile& file, ArchiveHeader& header, ArchiveAccess access);
// Creates the file bound to `file` (failure RunError 101) and writes its
// header. Prints nothing. The new archive (TempArchiveFile) is made new for
// this run alone and held to the end of the run: never over another file,
// a leftover of a killed run aside, nor through a link at its place (101),
// and never while another run holds it (ArchiveInUse). The archive it will
// replace (ArchiveFile) must then be held by this run or not exist: one
// another run has put in place since is never written over (ArchiveInUse).
// An archive named as its own new copy is refused (ArchiveNamedAsNewCopy).
// Where the file system has no locks, the new archive gets a name of its
// own, which TempArchiveName and the file take.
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
