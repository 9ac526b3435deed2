// The Densed loops' block I/O over the files of one entry: the source file
// and the archive when adding, the archive and the restored file (or none)
// when extracting or testing.
#include "archive/file_streams.h"

#include <algorithm>

#include "archive/block_io.h"
#include "archive/check.h"
#include "archive/display.h"
#include "platform/run_error.h"
#include "select/run_state.h"

namespace kelvo {

FileStreams FileStreams::ForEncode(dos::Handle source, uint32_t sourceLeft, dos::Handle archive) {
  FileStreams s;
  s.source_ = source;
  s.sourceLeft_ = sourceLeft;
  s.archive_ = archive;
  return s;
}

FileStreams FileStreams::ForDecode(dos::Handle archive, dos::Handle output) {
  FileStreams s;
  s.archive_ = archive;
  s.output_ = output;
  return s;
}

size_t FileStreams::ReadSource(uint8_t* buffer, size_t n, uint16_t& check) {
  // The encoder asks only while bytes of the file's size are left. A file
  // that shrank since it was measured gives nothing here: a read error. One
  // that grew is read only up to its measured size.
  size_t want = size_t(std::min<uint64_t>(n, sourceLeft_));
  if (want == 0) RunError(100);
  size_t got = want;
  ReadAndCheck(source_, buffer, got, check);
  if (got == 0) RunError(100);
  sourceLeft_ -= got;
  return got;
}

void FileStreams::UnreadSourceByte() {
  int64_t position = dos::Position(source_);
  if (position <= 0 || !dos::Seek(source_, position - 1)) RunError(100);
  ++sourceLeft_;
}

void FileStreams::WriteLengthWord(const uint8_t* word) { WriteExact(archive_, word, 2); }

void FileStreams::WriteCode(uint8_t* buffer, size_t n) { GarbleAndWrite(archive_, buffer, n); }

void FileStreams::ReadLengthWord(uint8_t* word) { ReadExact(archive_, word, 2); }

size_t FileStreams::ReadCode(uint8_t* buffer, size_t n) {
  ReadAndUngarble(archive_, buffer, n);
  return n;
}

void FileStreams::WriteOutput(const uint8_t* buffer, size_t n, uint16_t& check) {
  // A block that restores to no bytes at all is damaged data, not a full
  // disk: nothing is written and nothing enters the check value.
  if (n == 0) return;
  CheckAndWrite(output_, buffer, n, check);
}

void FileStreams::WriteSummedOutput(const uint8_t* buffer, size_t n, uint16_t blockCheck,
                                    uint16_t& check) {
  if (n == 0) return;  // as WriteOutput
  SummedWrite(output_, buffer, n, blockCheck, check);
}

uint16_t FileStreams::Check(const uint8_t* buffer, size_t n) { return BlockCheck(buffer, n); }

void FileStreams::ProgressStart(int32_t size) { kelvo::ProgressStart(size); }

void FileStreams::ProgressShow(double fraction) { kelvo::ProgressShow(fraction); }

DensedBuffers RunBuffers() { return DensedBuffers{WorkBuffer, CodeBuffer}; }

}  // namespace kelvo
