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
// A byte 0 of 0x10 or 0x11 instead takes the rest as two PackedBlocks (not
// scrambled) decoded as a pair, the first into its bytes and the second
// into tokens restored after it, against a history of bytes that is all
// written (0x10) or an entry's first block's unwritten one (0x11); both
// must give the bytes and results of decoding the blocks one after the
// other.
// The decoder must never read or write outside its buffers, never restore
// more than the blocks can hold, and end every entry decoded, damaged or
// with a bad code-length code (never with a failure of its streams, which
// read only the entry data they were given).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "densed/block_decoder.h"
#include "densed/block_pair.h"
#include "densed/block_tokens.h"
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

// A block's code taken from the data, in a buffer with the decoder's room.
struct FuzzBlock {
  std::vector<uint8_t> code = std::vector<uint8_t>(kelvo::CodeBufferRoom, 0);
  size_t length = 0;
  kelvo::BlockTables tables;
  kelvo::BitReader in{nullptr};

  // Takes the block at data (a length word and the code, cut at the end of
  // the data); false when its header is not intact or it cannot be paired.
  bool Take(const uint8_t*& data, size_t& size) {
    if (size < 2) return false;
    length = std::min(size_t((data[0] | data[1] << 8) & kelvo::CodeLengthMask), size - 2);
    std::memcpy(code.data(), data + 2, length);
    data += 2 + length;
    size -= 2 + length;
    in = kelvo::BitReader(code.data());
    return kelvo::ReadBlockHeader(length, in, tables) == kelvo::BlockStatus::Intact &&
           kelvo::PairableBlock(tables);
  }
  kelvo::PairedBlock Paired() { return {length, &in, code.data(), &tables}; }
};

void Pair(const uint8_t* data, size_t size, bool unfilled) {
  using kelvo::BlockSize;
  using kelvo::BlockStatus;
  static FuzzBlock a, b;
  static auto tokens = std::make_unique<kelvo::BlockTokens>();
  if (!a.Take(data, size) || !b.Take(data, size)) return;
  const kelvo::BitReader aStart = a.in, bStart = b.in;
  const size_t history = unfilled ? BlockSize : 0;
  // Three regions (a history, the two blocks) and room for wide copies.
  const size_t room = 3 * size_t(BlockSize) + 64;
  std::vector<uint8_t> one(room), two(room);
  for (size_t i = 0; i < BlockSize; ++i) one[i] = two[i] = uint8_t(i * 7 + i / 256);
  // Past a short first block its region holds what the region before holds.
  auto keepTail = [](uint8_t* region, size_t m) {
    if (m < BlockSize) std::memcpy(region + m, region - BlockSize + m, BlockSize - m);
  };

  size_t firstEnd = BlockSize;
  BlockStatus first = kelvo::DecodeBlock(a.length, a.in, firstEnd, a.code.data(), one.data(),
                                         a.tables.distances, a.tables.lengths, nullptr, true,
                                         history);
  size_t secondEnd = BlockSize;
  BlockStatus second = BlockStatus::Damaged;
  if (first == BlockStatus::Intact) {
    keepTail(one.data() + BlockSize, firstEnd - BlockSize);
    second = kelvo::DecodeBlock(b.length, b.in, secondEnd, b.code.data(), one.data() + BlockSize,
                                b.tables.distances, b.tables.lengths, nullptr, true, 0);
  }

  a.in = aStart;
  b.in = bStart;
  size_t pairedEnd = BlockSize;
  BlockStatus pairedSecond;
  BlockStatus pairedFirst = kelvo::DecodeBlockPair(a.Paired(), pairedEnd, two.data(), history,
                                                   b.Paired(), *tokens, pairedSecond);
  if (pairedFirst != first || pairedEnd != firstEnd ||
      std::memcmp(one.data() + BlockSize, two.data() + BlockSize, firstEnd - BlockSize) != 0)
    std::abort();
  if (first != BlockStatus::Intact) return;
  keepTail(two.data() + BlockSize, pairedEnd - BlockSize);
  size_t restored = kelvo::RestoreDecodedTokens(*tokens, two.data() + 2 * BlockSize);
  if (pairedSecond != second || restored != secondEnd - BlockSize ||
      std::memcmp(one.data() + 2 * BlockSize, two.data() + 2 * BlockSize, restored) != 0)
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  uint8_t mode = data[0];
  ++data;
  --size;
  if ((mode & 0xFE) == 0x10) {
    Pair(data, size, mode & 1);
    return 0;
  }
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
