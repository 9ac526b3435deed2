// Densed entry data in memory: a DensedStreams implementation over byte
// buffers, and the two calls that code a byte buffer into the entry data an
// archive would hold and back. They run the encoder and decoder objects as
// the file path does, with the same check value and garbling, and serve
// tests, benchmarks and fuzzing.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "densed/densed.h"

namespace kelvo {

struct EncodedEntry {
  std::vector<uint8_t> data;  // the PackedBlocks, as stored after the header
  uint16_t checkValue;        // CheckStart plus the blocks' checks
  bool isText;                // the FlagText the entry gets
  CodecResult result;         // Done, or why coding stopped
};

struct DecodedEntry {
  std::vector<uint8_t> data;  // the restored bytes (up to where decoding stopped)
  uint16_t checkValue;        // CheckStart plus the restored blocks' checks
  CodecResult result;         // Done, Damaged or BadCodeLengthCode
};

// Codes size bytes as a Densed entry (whatever the size: the choice of
// method is the entry writer's) with the given encoder. The first block and
// the text flag are found as for a file being added. garbleKey 0 means not
// scrambled.
EncodedEntry EncodeDensedEntry(DensedEncoder& encoder, const uint8_t* source, size_t size,
                               uint16_t garbleKey = 0);
// The same with an encoder of its own.
EncodedEntry EncodeDensedEntry(const uint8_t* source, size_t size, uint16_t garbleKey = 0);

// Decodes Densed entry data with the given decoder (which keeps what this
// entry leaves in its block half for the next). entryIsText is the entry's
// FlagText.
DecodedEntry DecodeDensedEntry(DensedDecoder& decoder, const uint8_t* entryData, size_t size,
                               bool entryIsText, uint16_t garbleKey = 0);
// The same with a decoder of its own.
DecodedEntry DecodeDensedEntry(const uint8_t* entryData, size_t size, bool entryIsText,
                               uint16_t garbleKey = 0);

}  // namespace kelvo
