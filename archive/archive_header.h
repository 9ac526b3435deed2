// Opening and creating archive files, reading and writing the archive header
// (behind an optional self-extractor prefix).
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "archive/archive_result.h"
#include "archive/bound_file.h"
#include "archive/format.h"
#include "select/short_string.h"

namespace kelvo {

// What a command does with the archive it opens. One that only reads it
// (listing, testing, extracting) needs no more than read access, so an
// archive the user may not change can still be read; one that replaces it
// with a new copy (or goes on writing it) opens it for writing as well.
enum class ArchiveAccess : uint8_t { Read, Write };

// A run that writes an archive holds it, and the new copy it writes, for
// the whole run (an exclusive lock); a run that reads one holds it while it
// reads it (a shared lock). Another run that cannot have its lock gets
// InUse, having changed nothing.
//
// Locks the existing archive bound to `file` for the rest of the run, as a
// run that replaces it must. Ok when there is no such file.
ArchiveResult ClaimArchive(const BoundFile& file);
// Opens the existing file bound to `file` with the access asked for (closing
// it first if it is open; NotFound when it cannot be opened), holding it as
// above, and reads its header (header.selfExtracting tells whether a
// self-extractor stub is in front of it). Leaves the file at the first
// entry.
ArchiveResult OpenArchive(BoundFile& file, ArchiveHeader& header, ArchiveAccess access);
// Creates the new archive bound to `newArchive`, which is to replace the
// archive bound to `archive`, and writes its header behind `stub` (the
// self-extractor image; empty for a plain archive). The new archive is made
// new for this run alone and held to the end of the run: never over another
// file, a leftover of a killed run aside, nor through a link at its place
// (WriteFailed), and never while another run holds it (InUse). The archive
// it will replace must then be held by this run or not exist: one another
// run has put in place since is never written over (InUse). An archive
// named as its own new copy is refused (NamedAsNewCopy). Where the file
// system has no locks, the new archive gets a name of its own, which
// newArchive.name takes.
ArchiveResult CreateNewArchive(BoundFile& newArchive, const BoundFile& archive,
                               ArchiveHeader& header, std::span<const uint8_t> stub);
// Reads and validates the archive header, skipping a self-extractor prefix
// found by "MZ" at offset 0 through the word at offset 18 (which sets
// header.selfExtracting). ReadFailed for a short read or a failed seek,
// NotAnArchive without the signature, NewerVersion for a newer version.
ArchiveResult ReadArchiveHeader(dos::Handle file, ArchiveHeader& header);
// Writes, from position 0, the self-extractor stub (when not empty; the file
// is then made runnable) and the archive header dated now (stored in
// header.created).
ArchiveResult WriteArchiveHeader(dos::Handle file, ArchiveHeader& header,
                                 std::span<const uint8_t> stub);
// Whether the file `name` begins with the archive signature, directly or
// behind a self-extractor prefix. Reads the file and nothing else: a file
// that cannot be read is no archive.
bool IsKelvoArchive(std::string_view name);

}  // namespace kelvo
