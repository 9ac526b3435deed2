// The block read and write routines all archive data moves through: exact
// reads and writes for headers and length words, and the data routines that
// add to the check value and scramble or unscramble under GarbleKey. Every
// failure ends the run with its RunError, or, in the Try forms, is returned.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/dos.h"
#include "platform/run_error.h"

namespace kelvo {

// What a block routine found. Each routine comes in two forms: the plain
// one ends the run with the failure's RunError code (the enumerator's
// value), the Try form returns it and leaves the ending to its caller.
enum class IoResult : uint16_t {
  Ok = 0,
  ReadError = NumberOf(RunErrorCode::DiskRead),
  WriteError = NumberOf(RunErrorCode::DiskWrite),
  DiskFull = NumberOf(RunErrorCode::DiskFull),
  ArchiveTooLarge = NumberOf(RunErrorCode::ArchiveTooLarge),
};

// An archive file never reaches 2^31 bytes: its entries' offsets and sizes
// are 32-bit signed, and so is the size of a DOS file. The writers of archive
// data (WriteExact, GarbleAndWrite) refuse a write that would make the file
// reach this size, before anything of it is written.
constexpr int64_t ArchiveSizeLimit = int64_t{1} << 31;
// Whether n more bytes written at the file's position leave it below
// ArchiveSizeLimit.
bool RoomInArchive(dos::Handle file, int64_t n);

// Ends the run with the failure's code; does nothing for Ok.
void EndRunOn(IoResult result);

IoResult TryReadExact(dos::Handle file, void* buffer, size_t n);
IoResult TryWriteExact(dos::Handle file, const void* buffer, size_t n);
IoResult TryReadAndCheck(dos::Handle file, uint8_t* buffer, size_t& n, uint16_t& sum);
IoResult TryCheckAndWrite(dos::Handle file, const uint8_t* buffer, size_t& n, uint16_t& sum);
IoResult TrySummedWrite(dos::Handle file, const uint8_t* buffer, size_t& n, uint16_t blockCheck,
                        uint16_t& sum);
IoResult TryReadAndUngarble(dos::Handle file, uint8_t* buffer, size_t& n);
IoResult TryGarbleAndWrite(dos::Handle file, uint8_t* buffer, size_t& n);

// Reads exactly n bytes; an error or a short read is RunError 100.
void ReadExact(dos::Handle file, void* buffer, size_t n);
// Writes exactly n bytes into an archive; fewer stored (a failed write stores
// none) is RunError 187, another error 101, and bytes that would make the
// archive reach ArchiveSizeLimit RunError 189.
void WriteExact(dos::Handle file, const void* buffer, size_t n);

// Reads up to n bytes, n := the number read (an error is RunError 100), and
// adds their BlockCheck to sum.
void ReadAndCheck(dos::Handle file, uint8_t* buffer, size_t& n, uint16_t& sum);
// Adds the BlockCheck of the n bytes to sum; then, unless file is
// dos::NoHandle, writes them: an error is RunError 101, fewer bytes stored
// than asked (or none at all, even of an empty block) RunError 187.
void CheckAndWrite(dos::Handle file, const uint8_t* buffer, size_t& n, uint16_t& sum);
// CheckAndWrite for bytes whose BlockCheck the caller has already summed.
void SummedWrite(dos::Handle file, const uint8_t* buffer, size_t& n, uint16_t blockCheck,
                 uint16_t& sum);
// Reads up to n bytes, n := the number read (an error is RunError 100), and
// unscrambles them under GarbleKey when it is not 0.
void ReadAndUngarble(dos::Handle file, uint8_t* buffer, size_t& n);
// Scrambles the n bytes in place under GarbleKey when it is not 0, then
// writes them into an archive with the tests of CheckAndWrite (error 101
// first, then 187); bytes that would make the archive reach ArchiveSizeLimit
// are RunError 189, and nothing of them is written.
void GarbleAndWrite(dos::Handle file, uint8_t* buffer, size_t& n);

}  // namespace kelvo
