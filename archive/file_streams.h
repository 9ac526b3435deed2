// The block I/O that the Densed encoder and decoder work through, over the
// host files of the entry being written or read.
#pragma once
#include <cstddef>
#include <cstdint>

#include "archive/archive_result.h"
#include "archive/block_io.h"
#include "archive/entry_observer.h"
#include "densed/densed.h"
#include "platform/dos.h"

namespace kelvo {

// Every routine reports a failure as Failed and keeps the block routine's
// result, which the caller turns into its own once the codec has returned
// (FailureOf). The progress goes to the entry's observer.
class FileStreams : public DensedStreams {
 public:
  // The encoder's source, positioned after its first block, and the number
  // of its bytes still to be read (later reads never go beyond the file's
  // size as it was when the entry was started); the code is scrambled
  // under key (0: not at all).
  static FileStreams ForEncode(dos::Handle source, uint32_t sourceLeft, dos::Handle archive,
                               uint16_t key, EntryObserver& observer);
  // The decoder's archive, whose code is unscrambled under key, and output
  // (dos::NoHandle when testing).
  static FileStreams ForDecode(dos::Handle archive, dos::Handle output, uint16_t key,
                               EntryObserver& observer);

  StreamStatus ReadSource(uint8_t* buffer, size_t n, size_t& got, uint16_t& check) override;
  StreamStatus UnreadSourceByte() override;
  StreamStatus WriteLengthWord(const uint8_t* word) override;
  StreamStatus WriteCode(uint8_t* buffer, size_t n) override;
  StreamStatus ReadLengthWord(uint8_t* word) override;
  StreamStatus ReadCode(uint8_t* buffer, size_t n, size_t& got) override;
  StreamStatus WriteOutput(const uint8_t* buffer, size_t n, uint16_t& check) override;
  StreamStatus WriteSummedOutput(const uint8_t* buffer, size_t n, uint16_t blockCheck,
                                 uint16_t& check) override;
  uint16_t Check(const uint8_t* buffer, size_t n) override;
  void ProgressStart(int32_t size) override;
  void ProgressShow(double fraction) override;

  // The failure a routine reported (Ok while none has).
  ArchiveResult Failure() const { return failure_; }

 private:
  FileStreams(EntryObserver& observer) : observer_(&observer) {}
  // Keeps a failure and reports it.
  StreamStatus Report(ArchiveResult result);

  EntryObserver* observer_;
  dos::Handle source_ = dos::NoHandle;
  dos::Handle archive_ = dos::NoHandle;
  dos::Handle output_ = dos::NoHandle;
  uint64_t sourceLeft_ = 0;
  uint16_t key_ = 0;
  ArchiveResult failure_ = ArchiveResult::Ok;
};

// What a codec result means for the entry writer and reader: Ok for Done and
// Damaged (the reader reports damage on the entry's line); for a stream
// failure the block routine's result; ReadFailed for a source that ended
// early, BadCodeLengthCode for a bad code-length code.
ArchiveResult FailureOf(CodecResult result, const FileStreams& streams);

}  // namespace kelvo
