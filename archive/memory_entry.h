// Densed entry data in memory: a DensedStreams implementation over byte
// buffers, and the two calls that code a byte buffer into the entry data an
// archive would hold and back. They run the same engine as the file path
// (DensedEncode, DensedDecode) with the same check value and garbling, and
// serve tests, benchmarks and fuzzing.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "densed/densed.h"

namespace kelvo {

// The two engine buffers, allocated 16-byte aligned and zero-filled.
class MemoryBuffers {
 public:
  MemoryBuffers();
  ~MemoryBuffers();
  MemoryBuffers(const MemoryBuffers&) = delete;
  MemoryBuffers& operator=(const MemoryBuffers&) = delete;
  const DensedBuffers& buffers() const { return buffers_; }

 private:
  DensedBuffers buffers_;
};

struct EncodedEntry {
  std::vector<uint8_t> data;  // the PackedBlocks, as stored after the header
  uint16_t checkValue;        // CheckStart plus the blocks' checks
  bool isText;                // the FlagText the entry gets
};

struct DecodedEntry {
  std::vector<uint8_t> data;  // the restored bytes (up to the damage)
  uint16_t checkValue;        // CheckStart plus the restored blocks' checks
  bool damaged;               // decoding stopped at a damaged block
};

// Codes size bytes as a Densed entry (whatever the size: the choice of
// method is the entry writer's). The first block and the text flag are
// found as for a file being added. garbleKey 0 means not scrambled.
EncodedEntry EncodeDensedEntry(const uint8_t* source, size_t size, uint16_t garbleKey = 0,
                               const MemoryBuffers* buffers = nullptr);

// Decodes Densed entry data. entryIsText is the entry's FlagText. A bad code
// in a block header ends with RunError 199, as in the file path.
DecodedEntry DecodeDensedEntry(const uint8_t* entryData, size_t size, bool entryIsText,
                               uint16_t garbleKey = 0, const MemoryBuffers* buffers = nullptr);

}  // namespace kelvo
