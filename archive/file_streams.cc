// The Densed encoder's and decoder's block I/O over the files of one entry:
// the source file and the archive when adding, the archive and the restored
// file (or none) when extracting or testing.
#include "archive/file_streams.h"

#include <algorithm>

#include "archive/check.h"
#include "densed/block_check.h"

namespace kelvo {

FileStreams FileStreams::ForEncode(dos::Handle source, uint32_t sourceLeft, dos::Handle archive,
                                   uint16_t key, EntryObserver& observer) {
  FileStreams s(observer);
  s.source_ = source;
  s.sourceLeft_ = sourceLeft;
  s.archive_ = archive;
  s.key_ = key;
  return s;
}

FileStreams FileStreams::ForDecode(dos::Handle archive, dos::Handle output, uint16_t key,
                                   EntryObserver& observer) {
  FileStreams s(observer);
  s.archive_ = archive;
  s.output_ = output;
  s.key_ = key;
  return s;
}

StreamStatus FileStreams::Report(ArchiveResult result) {
  if (result == ArchiveResult::Ok) return StreamStatus::Ok;
  failure_ = result;
  return StreamStatus::Failed;
}

StreamStatus FileStreams::ReadSource(uint8_t* buffer, size_t n, size_t& got, uint16_t& check) {
  // The encoder asks only while bytes of the file's size are left. A file
  // that shrank since it was measured gives nothing here: a read error. One
  // that grew is read only up to its measured size.
  got = 0;
  size_t want = size_t(std::min<uint64_t>(n, sourceLeft_));
  if (want == 0) return Report(ArchiveResult::ReadFailed);
  got = want;
  if (Report(ReadAndCheck(source_, buffer, got, check)) != StreamStatus::Ok)
    return StreamStatus::Failed;
  if (got == 0) return Report(ArchiveResult::ReadFailed);
  sourceLeft_ -= got;
  return StreamStatus::Ok;
}

StreamStatus FileStreams::UnreadSourceByte() {
  int64_t position = dos::Position(source_);
  if (position <= 0 || !dos::Seek(source_, position - 1)) return Report(ArchiveResult::ReadFailed);
  ++sourceLeft_;
  return StreamStatus::Ok;
}

StreamStatus FileStreams::WriteLengthWord(const uint8_t* word) {
  return Report(WriteExact(archive_, word, 2));
}

StreamStatus FileStreams::WriteCode(uint8_t* buffer, size_t n) {
  return Report(GarbleAndWrite(archive_, buffer, n, key_));
}

StreamStatus FileStreams::ReadLengthWord(uint8_t* word) {
  return Report(ReadExact(archive_, word, 2));
}

StreamStatus FileStreams::ReadCode(uint8_t* buffer, size_t n, size_t& got) {
  got = n;
  return Report(ReadAndUngarble(archive_, buffer, got, key_));
}

StreamStatus FileStreams::WriteOutput(const uint8_t* buffer, size_t n, uint16_t& check) {
  // A block that restores to no bytes at all is damaged data, not a full
  // disk: nothing is written and nothing enters the check value.
  if (n == 0) return StreamStatus::Ok;
  return Report(CheckAndWrite(output_, buffer, n, check));
}

StreamStatus FileStreams::WriteSummedOutput(const uint8_t* buffer, size_t n, uint16_t blockCheck,
                                            uint16_t& check) {
  if (n == 0) return StreamStatus::Ok;  // as WriteOutput
  return Report(SummedWrite(output_, buffer, n, blockCheck, check));
}

uint16_t FileStreams::Check(const uint8_t* buffer, size_t n) { return BlockCheck(buffer, n); }

void FileStreams::ProgressStart(int32_t size) { observer_->ProgressStarted(size); }

void FileStreams::ProgressShow(double fraction) { observer_->ProgressShown(fraction); }

ArchiveResult FailureOf(CodecResult result, const FileStreams& streams) {
  switch (result) {
    case CodecResult::Done:
    case CodecResult::Damaged:
      return ArchiveResult::Ok;
    case CodecResult::StreamFailed:
      // A stream that reported a failure always kept it; should none be
      // kept, reading is what failed.
      return streams.Failure() != ArchiveResult::Ok ? streams.Failure() : ArchiveResult::ReadFailed;
    case CodecResult::SourceEnded:
      return ArchiveResult::ReadFailed;
    case CodecResult::BadCodeLengthCode:
      return ArchiveResult::BadCodeLengthCode;
  }
  return ArchiveResult::ReadFailed;
}

}  // namespace kelvo
