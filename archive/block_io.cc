// Block I/O over host file handles. The two data writers test the error
// before the count (a failing disk reports "Disk write error.", a full one
// "Disk full."); WriteExact tests the count first.
#include "archive/block_io.h"

#include "archive/check.h"
#include "densed/block_check.h"
#include "densed/garble.h"

namespace kelvo {

ArchiveResult ReadExact(dos::Handle file, void* buffer, size_t n) {
  long got = dos::Read(file, buffer, n);
  if (got < 0 || size_t(got) < n) return ArchiveResult::ReadFailed;
  return ArchiveResult::Ok;
}

bool RoomInArchive(dos::Handle file, int64_t n) {
  // A position that cannot be had is left to the write to report.
  int64_t position = dos::Position(file);
  return position < 0 || position + n < ArchiveSizeLimit;
}

ArchiveResult WriteExact(dos::Handle file, const void* buffer, size_t n) {
  if (!RoomInArchive(file, int64_t(n))) return ArchiveResult::TooLarge;
  long stored = dos::Write(file, buffer, n);
  if (stored < 0 || size_t(stored) < n) return ArchiveResult::DiskFull;
  return ArchiveResult::Ok;
}

ArchiveResult ReadAndCheck(dos::Handle file, uint8_t* buffer, size_t& n, uint16_t& sum) {
  long got = dos::Read(file, buffer, n);
  if (got < 0) return ArchiveResult::ReadFailed;
  n = size_t(got);
  if (n > 0) sum = uint16_t(sum + BlockCheck(buffer, n));
  return ArchiveResult::Ok;
}

namespace {

// The data writers' tests: an error first, then a short or empty write.
ArchiveResult WriteData(dos::Handle file, const uint8_t* buffer, size_t& n) {
  size_t asked = n;
  long stored = dos::Write(file, buffer, asked);
  if (stored < 0) return ArchiveResult::WriteFailed;
  n = size_t(stored);
  if (n == 0 || n < asked) return ArchiveResult::DiskFull;
  return ArchiveResult::Ok;
}

}  // namespace

ArchiveResult CheckAndWrite(dos::Handle file, const uint8_t* buffer, size_t& n, uint16_t& sum) {
  return SummedWrite(file, buffer, n, n > 0 ? BlockCheck(buffer, n) : 0, sum);
}

ArchiveResult SummedWrite(dos::Handle file, const uint8_t* buffer, size_t& n, uint16_t blockCheck,
                          uint16_t& sum) {
  sum = uint16_t(sum + blockCheck);
  if (file == dos::NoHandle) return ArchiveResult::Ok;
  return WriteData(file, buffer, n);
}

ArchiveResult ReadAndUngarble(dos::Handle file, uint8_t* buffer, size_t& n, uint16_t key) {
  long got = dos::Read(file, buffer, n);
  if (got < 0) return ArchiveResult::ReadFailed;
  n = size_t(got);
  if (key != 0) GarbleBlock(buffer, n, key);
  return ArchiveResult::Ok;
}

ArchiveResult GarbleAndWrite(dos::Handle file, uint8_t* buffer, size_t& n, uint16_t key) {
  if (!RoomInArchive(file, int64_t(n))) return ArchiveResult::TooLarge;
  if (key != 0) GarbleBlock(buffer, n, key);
  return WriteData(file, buffer, n);
}

}  // namespace kelvo
