// The Densed encoder's and decoder's block I/O over the files of one entry:
// the source file and the archive when adding, the archive and the restored
// file (or none) when extracting or testing.
#include "archive/file_streams.h"

#include <algorithm>

#include "archive/check.h"
#include "archive/display.h"
#include "platform/run_error.h"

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

StreamStatus FileStreams::Report(IoResult result) {
  if (result == IoResult::Ok) return StreamStatus::Ok;
  failure_ = result;
  return StreamStatus::Failed;
}

StreamStatus FileStreams::ReadSource(uint8_t* buffer, size_t n, size_t& got, uint16_t& check) {
  // The encoder asks only while bytes of the file's size are left. A file
  // that shrank since it was measured gives nothing here: a read error. One
  // that grew is read only up to its measured size.
  got = 0;
  size_t want = size_t(std::min<uint64_t>(n, sourceLeft_));
  if (want == 0) return Report(IoResult::ReadError);
  got = want;
  if (Report(TryReadAndCheck(source_, buffer, got, check)) != StreamStatus::Ok)
    return StreamStatus::Failed;
  if (got == 0) return Report(IoResult::ReadError);
  sourceLeft_ -= got;
  return StreamStatus::Ok;
}

StreamStatus FileStreams::UnreadSourceByte() {
  int64_t position = dos::Position(source_);
  if (position <= 0 || !dos::Seek(source_, position - 1)) return Report(IoResult::ReadError);
  ++sourceLeft_;
  return StreamStatus::Ok;
}

StreamStatus FileStreams::WriteLengthWord(const uint8_t* word) {
  return Report(TryWriteExact(archive_, word, 2));
}

StreamStatus FileStreams::WriteCode(uint8_t* buffer, size_t n) {
  return Report(TryGarbleAndWrite(archive_, buffer, n));
}

StreamStatus FileStreams::ReadLengthWord(uint8_t* word) {
  return Report(TryReadExact(archive_, word, 2));
}

StreamStatus FileStreams::ReadCode(uint8_t* buffer, size_t n, size_t& got) {
  got = n;
  return Report(TryReadAndUngarble(archive_, buffer, got));
}

StreamStatus FileStreams::WriteOutput(const uint8_t* buffer, size_t n, uint16_t& check) {
  // A block that restores to no bytes at all is damaged data, not a full
  // disk: nothing is written and nothing enters the check value.
  if (n == 0) return StreamStatus::Ok;
  return Report(TryCheckAndWrite(output_, buffer, n, check));
}

StreamStatus FileStreams::WriteSummedOutput(const uint8_t* buffer, size_t n, uint16_t blockCheck,
                                            uint16_t& check) {
  if (n == 0) return StreamStatus::Ok;  // as WriteOutput
  return Report(TrySummedWrite(output_, buffer, n, blockCheck, check));
}

uint16_t FileStreams::Check(const uint8_t* buffer, size_t n) { return BlockCheck(buffer, n); }

void FileStreams::ProgressStart(int32_t size) { kelvo::ProgressStart(size); }

void FileStreams::ProgressShow(double fraction) { kelvo::ProgressShow(fraction); }

void EndRunOnCodecFailure(CodecResult result, const FileStreams& streams) {
  switch (result) {
    case CodecResult::Done:
    case CodecResult::Damaged:
      return;
    case CodecResult::StreamFailed:
      EndRunOn(streams.Failure());
      // A stream that reported a failure always kept it; should none be
      // kept, reading is what failed.
      RunError(RunErrorCode::DiskRead);
    case CodecResult::SourceEnded:
      RunError(RunErrorCode::DiskRead);
    case CodecResult::BadCodeLengthCode:
      RunError(RunErrorCode::BadHuffmanCode);
  }
}

}  // namespace kelvo
