// Block I/O over host file handles. The two data writers test the error
// before the count (a failing disk reports "Disk write error.", a full one
// "Disk full."); WriteExact tests the count first.
#include "archive/block_io.h"

#include <cstring>

#include "archive/check.h"
#include "archive/garble.h"
#include "platform/run_error.h"
#include "select/run_state.h"

namespace kelvo {

void ReadExact(dos::Handle file, void* buffer, size_t n) {
  long got = dos::Read(file, buffer, n);
  if (got < 0 || size_t(got) < n) RunError(100);
}

void WriteExact(dos::Handle file, const void* buffer, size_t n) {
  long stored = dos::Write(file, buffer, n);
  if (stored < 0 || size_t(stored) < n) RunError(187);
}

void ReadAndCheck(dos::Handle file, uint8_t* buffer, size_t& n, uint16_t& sum) {
  long got = dos::Read(file, buffer, n);
  if (got < 0) RunError(100);
  n = size_t(got);
  if (n > 0) sum = uint16_t(sum + BlockCheck(buffer, n));
}

namespace {

// The data writers' tests: an error first, then a short or empty write.
void WriteData(dos::Handle file, const uint8_t* buffer, size_t& n) {
  size_t asked = n;
  long stored = dos::Write(file, buffer, asked);
  if (stored < 0) RunError(101);
  n = size_t(stored);
  if (n == 0 || n < asked) RunError(187);
}

}  // namespace

void CheckAndWrite(dos::Handle file, const uint8_t* buffer, size_t& n, uint16_t& sum) {
  SummedWrite(file, buffer, n, n > 0 ? BlockCheck(buffer, n) : 0, sum);
}

void SummedWrite(dos::Handle file, const uint8_t* buffer, size_t& n, uint16_t blockCheck,
                 uint16_t& sum) {
  sum = uint16_t(sum + blockCheck);
  if (file == dos::NoHandle) return;
  WriteData(file, buffer, n);
}

void ReadAndUngarble(dos::Handle file, uint8_t* buffer, size_t& n) {
  long got = dos::Read(file, buffer, n);
  if (got < 0) RunError(100);
  n = size_t(got);
  if (GarbleKey != 0) GarbleBlock(buffer, n, GarbleKey);
}

void GarbleAndWrite(dos::Handle file, uint8_t* buffer, size_t& n) {
  if (GarbleKey != 0) GarbleBlock(buffer, n, GarbleKey);
  WriteData(file, buffer, n);
}

uint8_t* AllocAligned(size_t size, uint8_t fill) {
  uint8_t* p = dos::AllocAligned(size);  // zero filled by the host layer
  if (fill != NoFill && fill != 0) std::memset(p, fill, size);
  return p;
}

}  // namespace kelvo
