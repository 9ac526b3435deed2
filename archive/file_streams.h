// The block I/O that the Densed loops work through, over the host files of
// the entry being written or read.
#pragma once
#include <cstddef>
#include <cstdint>

#include "densed/densed.h"
#include "platform/dos.h"

namespace kelvo {

class FileStreams : public DensedStreams {
 public:
  // The encoder's source, positioned after its first block, and the number
  // of its bytes still to be read (later reads never go beyond the file's
  // size as it was when the entry was started).
  static FileStreams ForEncode(dos::Handle source, uint32_t sourceLeft, dos::Handle archive);
  // The decoder's archive and output (dos::NoHandle when testing).
  static FileStreams ForDecode(dos::Handle archive, dos::Handle output);

  size_t ReadSource(uint8_t* buffer, size_t n, uint16_t& check) override;
  void UnreadSourceByte() override;
  void WriteLengthWord(const uint8_t* word) override;
  void WriteCode(uint8_t* buffer, size_t n) override;
  void ReadLengthWord(uint8_t* word) override;
  size_t ReadCode(uint8_t* buffer, size_t n) override;
  void WriteOutput(const uint8_t* buffer, size_t n, uint16_t& check) override;
  void WriteSummedOutput(const uint8_t* buffer, size_t n, uint16_t blockCheck,
                         uint16_t& check) override;
  uint16_t Check(const uint8_t* buffer, size_t n) override;
  void ProgressStart(int32_t size) override;
  void ProgressShow(double fraction) override;

 private:
  dos::Handle source_ = dos::NoHandle;
  dos::Handle archive_ = dos::NoHandle;
  dos::Handle output_ = dos::NoHandle;
  uint64_t sourceLeft_ = 0;
};

// The start-up buffers as the Densed loops take them.
DensedBuffers RunBuffers();

}  // namespace kelvo
