// Block I/O over host file handles. The two data writers test the error
// before the count (a failing disk reports "Disk write error.", a full one
// "Disk full."); WriteExact tests the count first.
#include "archive/block_io.h"

#include <cstring>

#include "archive/check.h"
#include "densed/garble.h"
#include "platform/run_error.h"
#include "select/run_state.h"

namespace kelvo {

void EndRunOn(IoResult result) {
  if (result != IoResult::Ok) RunError(RunErrorCode(uint16_t(result)));
}

IoResult TryReadExact(dos::Handle file, void* buffer, size_t n) {
  long got = dos::Read(file, buffer, n);
  if (got < 0 || size_t(got) < n) return IoResult::ReadError;
  return IoResult::Ok;
}

bool RoomInArchive(dos::Handle file, int64_t n) {
  // A position that cannot be had is left to the write to report.
  int64_t position = dos::Position(file);
  return position < 0 || position + n < ArchiveSizeLimit;
}

IoResult TryWriteExact(dos::Handle file, const void* buffer, size_t n) {
  if (!RoomInArchive(file, int64_t(n))) return IoResult::ArchiveTooLarge;
  long stored = dos::Write(file, buffer, n);
  if (stored < 0 || size_t(stored) < n) return IoResult::DiskFull;
  return IoResult::Ok;
}

IoResult TryReadAndCheck(dos::Handle file, uint8_t* buffer, size_t& n, uint16_t& sum) {
  long got = dos::Read(file, buffer, n);
  if (got < 0) return IoResult::ReadError;
  n = size_t(got);
  if (n > 0) sum = uint16_t(sum + BlockCheck(buffer, n));
  return IoResult::Ok;
}

namespace {

// The data writers' tests: an error first, then a short or empty write.
IoResult WriteData(dos::Handle file, const uint8_t* buffer, size_t& n) {
  size_t asked = n;
  long stored = dos::Write(file, buffer, asked);
  if (stored < 0) return IoResult::WriteError;
  n = size_t(stored);
  if (n == 0 || n < asked) return IoResult::DiskFull;
  return IoResult::Ok;
}

}  // namespace

IoResult TryCheckAndWrite(dos::Handle file, const uint8_t* buffer, size_t& n, uint16_t& sum) {
  return TrySummedWrite(file, buffer, n, n > 0 ? BlockCheck(buffer, n) : 0, sum);
}

IoResult TrySummedWrite(dos::Handle file, const uint8_t* buffer, size_t& n, uint16_t blockCheck,
                        uint16_t& sum) {
  sum = uint16_t(sum + blockCheck);
  if (file == dos::NoHandle) return IoResult::Ok;
  return WriteData(file, buffer, n);
}

IoResult TryReadAndUngarble(dos::Handle file, uint8_t* buffer, size_t& n) {
  long got = dos::Read(file, buffer, n);
  if (got < 0) return IoResult::ReadError;
  n = size_t(got);
  if (GarbleKey != 0) GarbleBlock(buffer, n, GarbleKey);
  return IoResult::Ok;
}

IoResult TryGarbleAndWrite(dos::Handle file, uint8_t* buffer, size_t& n) {
  if (!RoomInArchive(file, int64_t(n))) return IoResult::ArchiveTooLarge;
  if (GarbleKey != 0) GarbleBlock(buffer, n, GarbleKey);
  return WriteData(file, buffer, n);
}

void ReadExact(dos::Handle file, void* buffer, size_t n) { EndRunOn(TryReadExact(file, buffer, n)); }

void WriteExact(dos::Handle file, const void* buffer, size_t n) {
  EndRunOn(TryWriteExact(file, buffer, n));
}

void ReadAndCheck(dos::Handle file, uint8_t* buffer, size_t& n, uint16_t& sum) {
  EndRunOn(TryReadAndCheck(file, buffer, n, sum));
}

void CheckAndWrite(dos::Handle file, const uint8_t* buffer, size_t& n, uint16_t& sum) {
  EndRunOn(TryCheckAndWrite(file, buffer, n, sum));
}

void SummedWrite(dos::Handle file, const uint8_t* buffer, size_t& n, uint16_t blockCheck,
                 uint16_t& sum) {
  EndRunOn(TrySummedWrite(file, buffer, n, blockCheck, sum));
}

void ReadAndUngarble(dos::Handle file, uint8_t* buffer, size_t& n) {
  EndRunOn(TryReadAndUngarble(file, buffer, n));
}

void GarbleAndWrite(dos::Handle file, uint8_t* buffer, size_t& n) {
  EndRunOn(TryGarbleAndWrite(file, buffer, n));
}

}  // namespace kelvo
