// The encoder: the per-entry loop. Cuts the file into blocks, reduces text
// blocks, parses and codes each block, frames it as a PackedBlock and carries
// the history and the match chains to the next.
#include <algorithm>
#include <cstring>

#include "densed/block_encoder.h"
#include "densed/code_table.h"
#include "densed/densed.h"
#include "densed/match_finder.h"
#include "densed/text_reduction.h"

namespace kelvo {

// What one encoder holds, kept well below 4 MiB (two encoders run at once).
static_assert(sizeof(MatchModel) + sizeof(BlockTables) + DensedEncoder::WorkBufferRoom +
                      CodeBufferRoom <
                  (size_t(4) << 20),
              "an encoder's model, tables and buffers must stay below 4 MiB");

DensedEncoder::DensedEncoder() : work_(WorkBufferRoom), code_(CodeBufferRoom) {}

DensedEncoder::~DensedEncoder() = default;

MatchModel& DensedEncoder::Model() {
  if (!model_) model_ = std::make_unique<MatchModel>();
  return *model_;
}

BlockTables& DensedEncoder::Tables() {
  if (!tables_) tables_ = std::make_unique<BlockTables>();
  return *tables_;
}

CodecResult DensedEncoder::Encode(DensedStreams& streams, uint32_t size,
                                  uint16_t firstBlockLength, uint16_t& check, bool fileIsText,
                                  uint32_t& packedSize) {
  uint8_t* work = work_.data();
  uint8_t* block = work + BlockSize;
  uint8_t* code = code_.data();
  MatchModel& model = Model();
  BlockTables& tables = Tables();
  streams.ProgressStart(int32_t(size));
  uint32_t packed = 0;
  uint32_t done = 0;
  packedSize = 0;
  InitModel(model);
  std::memset(work, HistoryFill, BlockSize);

  bool first = true;
  while (done < size) {
    size_t n = firstBlockLength;
    if (!first) {
      // Never past the size the entry was started with: a file that grew
      // meanwhile still ends where its header says.
      size_t want = std::min<size_t>(firstBlockLength, size - done);
      if (streams.ReadSource(block, want, n, check) != StreamStatus::Ok)
        return CodecResult::StreamFailed;
    }
    first = false;
    // A file that shrank while being read would otherwise give empty blocks
    // for ever.
    if (n == 0 || n > BlockSize) return CodecResult::SourceEnded;

    bool text = fileIsText && IsTextBlock(block, n);
    if (text && done + n >= size) text = block[n - 1] != 13;
    if (text && n == BlockSize && block[n - 1] == 13) {
      // The CR goes to the next block, where its LF is.
      check = uint16_t(check - streams.Check(block, n));
      if (streams.UnreadSourceByte() != StreamStatus::Ok) return CodecResult::StreamFailed;
      --n;
      check = uint16_t(check + streams.Check(block, n));
      block[n] = ' ';
    }
    done += uint32_t(n);
    streams.ProgressShow((double(done) - 2.0 * double(n) / 3.0) / double(size));

    // Hashing the last positions of a full block reads the two bytes past
    // the WorkBuffer; they are 0.
    work[WorkBufferSize] = 0;
    work[WorkBufferSize + 1] = 0;
    if (text) {
      n -= CompactText(block, n);
      FindMatchesText(work, uint16_t(n), model);
    } else {
      FindMatchesBinary(work, uint16_t(n), model);
    }
    streams.ProgressShow((double(done) - double(n) / 3.0) / double(size));

    uint16_t length = EncodeBlock(block, model.tokens, uint16_t(n), code, tables);
    uint16_t word = uint16_t(length | (text ? TextBlockFlag : 0));
    uint8_t lengthWord[2] = {uint8_t(word), uint8_t(word >> 8)};
    if (streams.WriteLengthWord(lengthWord) != StreamStatus::Ok) return CodecResult::StreamFailed;
    if (streams.WriteCode(code, length) != StreamStatus::Ok) return CodecResult::StreamFailed;
    packed += uint32_t(length) + 2;
    packedSize = packed;

    if (done < size) {
      std::memcpy(work, block, BlockSize);
      SlideModel(model);
    }
    streams.ProgressShow(double(done) / double(size));
  }
  return CodecResult::Done;
}

}  // namespace kelvo
