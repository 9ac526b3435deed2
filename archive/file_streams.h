// The block I/O that the Densed encoder and decoder work through, over the
// host files of the entry being written or read.
#pragma once
#include <cstddef>
#include <cstdint>

#include "archive/block_io.h"
#include "densed/densed.h"
#include "platform/dos.h"

namespace kelvo {

// Every routine reports a failure as Failed and keeps the block routine's
// result; the caller ends the run with it once the codec has returned.
class FileStreams : public DensedStreams {
 public:
  // The encoder's source, positioned after its first block, and the number
  // of its bytes still to be read (later reads never go beyond the file's
  // size as it was when the entry was started).
  static FileStreams ForEncode(dos::Handle source, uint32_t sourceLeft, dos::Handle archive);
  // The decoder's archive and output (dos::NoHandle when testing).
  static FileStreams ForDecode(dos::Handle archive, dos::Handle output);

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
  IoResult Failure() const { return failure_; }

 private:
  // Keeps a failure and reports it.
  StreamStatus Report(IoResult result);

  dos::Handle source_ = dos::NoHandle;
  dos::Handle archive_ = dos::NoHandle;
  dos::Handle output_ = dos::NoHandle;
  uint64_t sourceLeft_ = 0;
  IoResult failure_ = IoResult::Ok;
};

// Ends the run as the entry writer and reader do for a codec result other
// than Done and Damaged: a stream failure with the block routine's code,
// a source that ended early with "Disk read error." (100) and a bad
// code-length code with "Bad huffman code." (199).
void EndRunOnCodecFailure(CodecResult result, const FileStreams& streams);

}  // namespace kelvo
