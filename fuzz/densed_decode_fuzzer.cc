// Fuzz target: the Densed decoder on arbitrary entry data.
//
// Byte 0 of the input chooses the case, the rest is the entry data:
//   bit 0  the entry's FlagText
//   bit 1  the data is scrambled under the key in bytes 1 and 2 (which are
//          then taken off the data)
//   bit 2  round trip: the data is coded with the encoder first and the
//          result must decode to exactly the same bytes and check value
//   bit 3  (with bit 2) the data after two more bytes is repeated to
//          32751 + that 16-bit number of bytes: files of two and three
//          blocks, with the history and the block boundaries at stake
// The decoder must never read or write outside its buffers, never restore
// more than the blocks can hold, and end every entry decoded, damaged or
// with a bad code-length code (never with a failure of its streams, which
// read only the entry data they were given).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "densed/densed.h"
#include "densed/memory_entry.h"

namespace {

// One encoder and one decoder for the whole run, as the archiver has: each
// input meets what the inputs before it left in the buffers.
kelvo::DensedEncoder& Encoder() {
  static kelvo::DensedEncoder encoder;
  return encoder;
}
kelvo::DensedDecoder& Decoder() {
  static kelvo::DensedDecoder decoder;
  return decoder;
}

void Decode(const uint8_t* data, size_t size, bool text, uint16_t key) {
  kelvo::DecodedEntry out = kelvo::DecodeDensedEntry(Decoder(), data, size, text, key);
  if (out.result == kelvo::CodecResult::StreamFailed) std::abort();
  // Every block holds at most 32752 bytes before text expansion doubles it
  // at most; a block needs at least 3 bytes of framing and code.
  if (out.data.size() > (size / 3 + 1) * 2 * 32752) std::abort();
}

void RoundTrip(const uint8_t* data, size_t size, uint16_t key) {
  kelvo::EncodedEntry coded = kelvo::EncodeDensedEntry(Encoder(), data, size, key);
  kelvo::DecodedEntry back = kelvo::DecodeDensedEntry(Decoder(), coded.data.data(),
                                                      coded.data.size(), coded.isText, key);
  if (coded.result != kelvo::CodecResult::Done || back.result != kelvo::CodecResult::Done ||
      back.checkValue != coded.checkValue || back.data.size() != size)
    std::abort();
  for (size_t i = 0; i < size; ++i)
    if (back.data[i] != data[i]) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  uint8_t mode = data[0];
  ++data;
  --size;
  uint16_t key = 0;
  if (mode & 2) {
    if (size < 2) return 0;
    key = uint16_t(data[0] | data[1] << 8);
    data += 2;
    size -= 2;
  }
  if ((mode & 12) == 12) {
    if (size < 3) return 0;
    size_t length = 32751 + size_t(data[0] | data[1] << 8);
    std::vector<uint8_t> file(length);
    for (size_t i = 0; i < length; ++i) file[i] = data[2 + i % (size - 2)];
    RoundTrip(file.data(), length, key);
  } else if (mode & 4)
    RoundTrip(data, size, key);
  else
    Decode(data, size, mode & 1, key);
  return 0;
}
