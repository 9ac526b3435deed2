// The Densed method: the encoder and decoder objects with their per-entry
// loops, block framing, history handling and check value bookkeeping. The
// loops move every byte through a DensedStreams object, which the archive
// layer implements with its block I/O routines (check value, garbling,
// exact-length checks), so this library never touches a file itself.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

namespace kelvo {

constexpr uint16_t BlockSize = 32752;         // one block; also half the WorkBuffer
constexpr size_t WorkBufferSize = 65504;       // history half + block half
constexpr size_t CodeBufferSize = 35200;       // the code of one block
// The decoder lays the blocks of a long entry one after the other past the
// block half, each with the previous one as its history in front of it, and
// moves the last one back only when this many block-sized regions are full.
constexpr size_t DecodeRegions = 8;
// Bytes of a CodeBuffer: room past the code for the word-wide writes and
// reads of the bit stream and the zeros a damaged code reads.
constexpr size_t CodeBufferRoom = CodeBufferSize + 64;
constexpr uint8_t HistoryFill = 7;

// One coded block of a Densed entry: a little-endian length word, then
// codeLength code bytes (scrambled when the entry is garbled).
struct PackedBlock {
  uint16_t lengthWord;  // bits 0..14 the code length, bit 15 TextBlockFlag
};
constexpr uint16_t TextBlockFlag = 0x8000;
constexpr uint16_t CodeLengthMask = 0x7FFF;

// What one call of the encoder or the decoder ends with. The codec never
// ends the run itself: its caller decides what each result means.
enum class CodecResult : uint8_t {
  Done,               // every block coded, or every block restored
  Damaged,            // decoder: a damaged block; decoding stopped at it
  BadCodeLengthCode,  // decoder: a code-length code in a block header that
                      // matches no symbol; decoding stopped there
  StreamFailed,       // a stream routine reported a failure (the stream
                      // object knows which)
  SourceEnded,        // encoder: the source gave no more bytes before the
                      // size the entry was started with
};

// What a stream routine reports.
enum class StreamStatus : uint8_t { Ok, Failed };

// The block I/O the codec works through. A routine that fails reports
// Failed and the codec returns StreamFailed at once, calling no other
// routine; the stream keeps what it needs to tell its caller why.
class DensedStreams {
 public:
  virtual ~DensedStreams() = default;

  // Encoder side.
  // ReadAndCheck: reads up to n bytes of the source into buffer, got := the
  // number read (0 at the end of the source), and adds their BlockCheck to
  // check.
  virtual StreamStatus ReadSource(uint8_t* buffer, size_t n, size_t& got, uint16_t& check) = 0;
  // Moves the source position back by one byte.
  virtual StreamStatus UnreadSourceByte() = 0;
  // WriteExact of a block's 2-byte length word to the archive.
  virtual StreamStatus WriteLengthWord(const uint8_t* word) = 0;
  // GarbleAndWrite of n code bytes (scrambled in place when a key is set).
  virtual StreamStatus WriteCode(uint8_t* buffer, size_t n) = 0;

  // Decoder side.
  // ReadExact of a block's 2-byte length word from the archive.
  virtual StreamStatus ReadLengthWord(uint8_t* word) = 0;
  // ReadAndUngarble: reads up to n code bytes, got := the number read.
  virtual StreamStatus ReadCode(uint8_t* buffer, size_t n, size_t& got) = 0;
  // CheckAndWrite: adds the BlockCheck of the n bytes to check and writes
  // them to the output unless testing.
  virtual StreamStatus WriteOutput(const uint8_t* buffer, size_t n, uint16_t& check) = 0;
  // The same with the decoder's own sum: adds blockCheck, not the bytes'
  // BlockCheck, to check. The decoder sums non-text blocks while it decodes
  // them, or after a few of them at once: blockCheck is then 0 for a block
  // whose sum the decoder adds to check itself later (before Decode
  // returns, however it ends). By default the bytes go through WriteOutput
  // with a check of their own.
  virtual StreamStatus WriteSummedOutput(const uint8_t* buffer, size_t n, uint16_t blockCheck,
                                         uint16_t& check) {
    uint16_t own = 0;
    StreamStatus status = WriteOutput(buffer, n, own);
    if (status == StreamStatus::Ok) check = uint16_t(check + blockCheck);
    return status;
  }

  // Both sides.
  virtual uint16_t Check(const uint8_t* buffer, size_t n) = 0;  // BlockCheck
  virtual void ProgressStart(int32_t size) = 0;
  virtual void ProgressShow(double fraction) = 0;
};

// A buffer of the codec: 16-byte aligned, zero-filled when allocated.
class CodecBuffer {
 public:
  explicit CodecBuffer(size_t size);
  ~CodecBuffer();
  CodecBuffer(const CodecBuffer&) = delete;
  CodecBuffer& operator=(const CodecBuffer&) = delete;
  uint8_t* data() const { return bytes_; }

 private:
  uint8_t* bytes_;
};

struct MatchModel;
struct BlockTables;

class DensedParallelEncoder;

// The Densed encoder of one thread of work: its WorkBuffer, CodeBuffer,
// match model and code tables belong to it alone, so that two encoders can
// run at the same time. It codes one entry at a time.
class DensedEncoder {
 public:
  // Bytes of the WorkBuffer: WorkBufferSize and room past it for the two
  // zero bytes that hashing the last positions of a full block reads and
  // for the word-wide reads of the match finder.
  static constexpr size_t WorkBufferRoom = WorkBufferSize + 64;

  DensedEncoder();
  ~DensedEncoder();
  DensedEncoder(const DensedEncoder&) = delete;
  DensedEncoder& operator=(const DensedEncoder&) = delete;

  // The WorkBuffer: the history half, then the block half. The caller reads
  // an entry's first block into the block half before Encode; between
  // entries the writer's other paths may use the whole buffer.
  uint8_t* WorkBuffer() const { return work_.data(); }
  uint8_t* BlockHalf() const { return work_.data() + BlockSize; }
  // The CodeBuffer, where each block's code is made.
  uint8_t* CodeBuffer() const { return code_.data(); }

  // Codes `size` bytes of a file whose first block (firstBlockLength bytes)
  // the caller has already read into the block half and summed into check.
  // Appends the entry's PackedBlocks through the streams; packedSize
  // receives the bytes appended. Done, StreamFailed or SourceEnded.
  CodecResult Encode(DensedStreams& streams, uint32_t size, uint16_t firstBlockLength,
                     uint16_t& check, bool fileIsText, uint32_t& packedSize);

 private:
  friend class DensedParallelEncoder;  // codes blocks again with the model and tables
  // The match model and the code tables, made for the first entry coded:
  // an encoder whose buffers alone are used holds no model.
  MatchModel& Model();
  BlockTables& Tables();

  CodecBuffer work_;
  CodecBuffer code_;
  std::unique_ptr<MatchModel> model_;
  std::unique_ptr<BlockTables> tables_;
};

// The Densed decoder of one thread of work, with its own WorkBuffer,
// CodeBuffer and code tables. It decodes one entry at a time; what one
// entry leaves in the block half is the history the next entry's first
// block is decoded against where that block reaches past its own bytes.
class DensedDecoder {
 public:
  // Bytes of the WorkBuffer: the further regions the blocks of an entry are
  // decoded into, and room past the last one for wide copies and reads.
  static constexpr size_t WorkBufferRoom = DecodeRegions * BlockSize + 64;

  DensedDecoder();
  ~DensedDecoder();
  DensedDecoder(const DensedDecoder&) = delete;
  DensedDecoder& operator=(const DensedDecoder&) = delete;

  // The WorkBuffer: the history half, the block half, then the further
  // regions. Between entries the reader's other paths may use its first
  // WorkBufferSize bytes.
  uint8_t* WorkBuffer() const { return work_.data(); }
  // The CodeBuffer, where each block's code is read.
  uint8_t* CodeBuffer() const { return code_.data(); }
  // Bytes a decoder holds besides the two buffers and its tables once it
  // has decoded blocks in pairs (made at the first pair).
  static size_t PairMemoryBytes();

  // Decodes packedSize bytes of Densed entry data; check receives the
  // restored blocks. Done, Damaged, BadCodeLengthCode or StreamFailed; on
  // any but Done decoding stopped at once. A block may be read before the
  // one in front of it is written; the writes and progress calls, and the
  // reads among themselves, come in block order all the same.
  CodecResult Decode(DensedStreams& streams, uint32_t packedSize, uint16_t& check,
                     bool entryIsText);

 private:
  CodecBuffer work_;
  CodecBuffer code_;
  std::unique_ptr<BlockTables> tables_;
  // The second block of a pair decoded by turns: its code, tables and
  // tokens, made for the first entry of more than one block that needs them.
  struct PairBuffers;
  std::unique_ptr<PairBuffers> pair_;
};

}  // namespace kelvo
