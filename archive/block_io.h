// The block read and write routines all archive data moves through: exact
// reads and writes for headers and length words, and the data routines that
// add to the check value and scramble or unscramble under the run's key.
// Each gives what it found; none ends the run.
#pragma once
#include <cstddef>
#include <cstdint>

#include "archive/archive_result.h"
#include "platform/dos.h"

namespace kelvo {

// An archive file never reaches 2^31 bytes: its entries' offsets and sizes
// are 32-bit signed, and so is the size of a DOS file. The writers of archive
// data (WriteExact, GarbleAndWrite) refuse a write that would make the file
// reach this size, before anything of it is written.
constexpr int64_t ArchiveSizeLimit = int64_t{1} << 31;
// Whether n more bytes written at the file's position leave it below
// ArchiveSizeLimit.
bool RoomInArchive(dos::Handle file, int64_t n);

// Reads exactly n bytes; an error or a short read is ReadFailed.
ArchiveResult ReadExact(dos::Handle file, void* buffer, size_t n);
// Writes exactly n bytes into an archive; fewer stored (a failed write stores
// none) is DiskFull, and bytes that would make the archive reach
// ArchiveSizeLimit are TooLarge (nothing of them is written).
ArchiveResult WriteExact(dos::Handle file, const void* buffer, size_t n);

// Reads up to n bytes, n := the number read (an error is ReadFailed), and
// adds their BlockCheck to sum.
ArchiveResult ReadAndCheck(dos::Handle file, uint8_t* buffer, size_t& n, uint16_t& sum);
// Adds the BlockCheck of the n bytes to sum; then, unless file is
// dos::NoHandle, writes them: an error is WriteFailed, fewer bytes stored
// than asked (or none at all, even of an empty block) DiskFull.
ArchiveResult CheckAndWrite(dos::Handle file, const uint8_t* buffer, size_t& n, uint16_t& sum);
// CheckAndWrite for bytes whose BlockCheck the caller has already summed.
ArchiveResult SummedWrite(dos::Handle file, const uint8_t* buffer, size_t& n, uint16_t blockCheck,
                          uint16_t& sum);
// Reads up to n bytes, n := the number read (an error is ReadFailed), and
// unscrambles them under key when it is not 0.
ArchiveResult ReadAndUngarble(dos::Handle file, uint8_t* buffer, size_t& n, uint16_t key);
// Scrambles the n bytes in place under key when it is not 0, then writes
// them into an archive with the tests of CheckAndWrite (WriteFailed first,
// then DiskFull); bytes that would make the archive reach ArchiveSizeLimit
// are TooLarge, and nothing of them is written.
ArchiveResult GarbleAndWrite(dos::Handle file, uint8_t* buffer, size_t& n, uint16_t key);

}  // namespace kelvo
