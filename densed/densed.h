// The Densed method: the per-entry encode and decode loops, block framing,
// history handling and check value bookkeeping. The loops move every byte
// through a DensedStreams object, which the archive layer implements with its
// block I/O routines (check value, garbling, exact-length checks), so this
// library never touches a file itself.
#pragma once
#include <cstddef>
#include <cstdint>

namespace kelvo {

constexpr uint16_t BlockSize = 32752;         // one block; also half the WorkBuffer
constexpr size_t WorkBufferSize = 65504;       // history half + block half
constexpr size_t CodeBufferSize = 35200;       // the code of one block
// The decoder lays the blocks of a long entry one after the other past the
// block half, each with the previous one as its history in front of it, and
// moves the last one back only when this many block-sized regions are full.
constexpr size_t DecodeRegions = 8;
// Allocation sizes: room past the ends for the two zero bytes that hashing
// the last positions of a full block reads, and for wide copies and reads;
// the WorkBuffer also holds the decoder's further regions.
constexpr size_t WorkBufferRoom = DecodeRegions * BlockSize + 64;
constexpr size_t CodeBufferRoom = CodeBufferSize + 64;
constexpr uint8_t HistoryFill = 7;

// One coded block of a Densed entry: a little-endian length word, then
// codeLength code bytes (scrambled when the entry is garbled).
struct PackedBlock {
  uint16_t lengthWord;  // bits 0..14 the code length, bit 15 TextBlockFlag
};
constexpr uint16_t TextBlockFlag = 0x8000;
constexpr uint16_t CodeLengthMask = 0x7FFF;

// The two start-up buffers, allocated once per run (16-byte aligned).
struct DensedBuffers {
  uint8_t* work;  // WorkBufferRoom bytes: WorkBufferSize, then the decoder's regions
  uint8_t* code;  // CodeBufferRoom bytes
};

// The block I/O the loops work through. Every routine ends the run with its
// RunError on failure; none returns an error.
class DensedStreams {
 public:
  virtual ~DensedStreams() = default;

  // Encoder side.
  // ReadAndCheck: reads up to n bytes of the source, adds their BlockCheck to
  // check, returns the number read.
  virtual size_t ReadSource(uint8_t* buffer, size_t n, uint16_t& check) = 0;
  // Moves the source position back by one byte.
  virtual void UnreadSourceByte() = 0;
  // WriteExact of a block's 2-byte length word to the archive.
  virtual void WriteLengthWord(const uint8_t* word) = 0;
  // GarbleAndWrite of n code bytes (scrambled in place when a key is set).
  virtual void WriteCode(uint8_t* buffer, size_t n) = 0;

  // Decoder side.
  // ReadExact of a block's 2-byte length word from the archive.
  virtual void ReadLengthWord(uint8_t* word) = 0;
  // ReadAndUngarble: reads up to n code bytes, returns the number read.
  virtual size_t ReadCode(uint8_t* buffer, size_t n) = 0;
  // CheckAndWrite: adds the BlockCheck of the n bytes to check and writes
  // them to the output unless testing.
  virtual void WriteOutput(const uint8_t* buffer, size_t n, uint16_t& check) = 0;
  // The same with the block's BlockCheck already known (the decoder sums
  // non-text blocks while it decodes them). By default it is summed again.
  virtual void WriteSummedOutput(const uint8_t* buffer, size_t n, uint16_t blockCheck,
                                 uint16_t& check) {
    (void)blockCheck;
    WriteOutput(buffer, n, check);
  }

  // Both sides.
  virtual uint16_t Check(const uint8_t* buffer, size_t n) = 0;  // BlockCheck
  virtual void ProgressStart(int32_t size) = 0;
  virtual void ProgressShow(double fraction) = 0;
};

// Fills the encoder's length and distance code caches; run once at start-up.
void BuildCodeCaches();

// Codes `size` bytes of a file whose first block (firstBlockLength bytes) the
// caller has already read into the block half of the WorkBuffer and summed
// into check. Appends the entry's PackedBlocks through the streams and
// returns the packed size.
uint32_t DensedEncode(DensedStreams& streams, const DensedBuffers& buffers,
                      uint32_t size, uint16_t firstBlockLength, uint16_t& check,
                      bool fileIsText);

// Decodes packedSize bytes of Densed entry data. Returns false when a block
// is damaged (decoding stops there); check receives the restored blocks.
// A bad code-length code in a block header is RunError 199.
bool DensedDecode(DensedStreams& streams, const DensedBuffers& buffers,
                  uint32_t packedSize, uint16_t& check, bool entryIsText);

}  // namespace kelvo
