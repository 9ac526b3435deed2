// The encoder against sources whose length differs from the size it was
// given, and against a failing stream: it must end (at the size, or with
// its result), never loop or go on writing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "densed/block_check.h"
#include "densed/memory_entry.h"
#include "densed/densed.h"
#include "test_data.h"

namespace kelvo {
namespace {

class VectorSource final : public DensedStreams {
 public:
  explicit VectorSource(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  StreamStatus ReadSource(uint8_t* buffer, size_t n, size_t& got, uint16_t& check) override {
    got = std::min(n, bytes_.size() - at_);
    std::memcpy(buffer, bytes_.data() + at_, got);
    at_ += got;
    check = uint16_t(check + BlockCheck(buffer, got));
    return StreamStatus::Ok;
  }
  StreamStatus UnreadSourceByte() override {
    --at_;
    return StreamStatus::Ok;
  }
  StreamStatus WriteLengthWord(const uint8_t* word) override {
    out.insert(out.end(), word, word + 2);
    return StreamStatus::Ok;
  }
  StreamStatus WriteCode(uint8_t* buffer, size_t n) override {
    out.insert(out.end(), buffer, buffer + n);
    return writesLeft-- > 0 ? StreamStatus::Ok : StreamStatus::Failed;
  }
  StreamStatus ReadLengthWord(uint8_t*) override { return StreamStatus::Failed; }
  StreamStatus ReadCode(uint8_t*, size_t, size_t& got) override {
    got = 0;
    return StreamStatus::Failed;
  }
  StreamStatus WriteOutput(const uint8_t*, size_t, uint16_t&) override {
    return StreamStatus::Failed;
  }
  uint16_t Check(const uint8_t* buffer, size_t n) override { return BlockCheck(buffer, n); }
  void ProgressStart(int32_t) override {}
  void ProgressShow(double) override {}
  std::vector<uint8_t> out;
  // Code writes that succeed before one fails.
  int writesLeft = 1 << 30;

 private:
  std::vector<uint8_t> bytes_;
  size_t at_ = 0;
};

CodecResult Encode(VectorSource& source, DensedEncoder& encoder, uint32_t size, uint32_t& packed) {
  uint16_t check = CheckStart;
  size_t first = 0;
  source.ReadSource(encoder.BlockHalf(), BlockSize, first, check);
  return encoder.Encode(source, size, uint16_t(first), check, false, packed);
}

TEST(EncodeLoop, SourceLongerThanTheSizeEndsAtTheSize) {
  std::vector<uint8_t> bytes = test::RandomBytes(50000, 1, 4);
  DensedEncoder encoder;
  VectorSource source(bytes);
  uint32_t packed = 0;
  EXPECT_EQ(Encode(source, encoder, 40000, packed), CodecResult::Done);
  EXPECT_EQ(packed, source.out.size());
  DecodedEntry back = DecodeDensedEntry(source.out.data(), source.out.size(), false);
  EXPECT_EQ(back.result, CodecResult::Done);
  EXPECT_TRUE(back.data == std::vector<uint8_t>(bytes.begin(), bytes.begin() + 40000));
}

TEST(EncodeLoop, SourceShorterThanTheSizeEndsTheEntry) {
  DensedEncoder encoder;
  VectorSource source(test::RandomBytes(40000, 2, 4));
  uint32_t packed = 0;
  EXPECT_EQ(Encode(source, encoder, 70000, packed), CodecResult::SourceEnded);
  // The two blocks the source held were written.
  EXPECT_EQ(packed, source.out.size());
}

TEST(EncodeLoop, AFailedWriteStopsAtOnce) {
  DensedEncoder encoder;
  VectorSource source(test::RandomBytes(100000, 3, 4));
  source.writesLeft = 1;
  uint32_t packed = 0;
  EXPECT_EQ(Encode(source, encoder, 100000, packed), CodecResult::StreamFailed);
  // The first block's code went out, the second's failed and nothing came
  // after it: two length words and two codes in all.
  size_t firstCode = size_t(source.out[0] | (source.out[1] << 8)) & CodeLengthMask;
  ASSERT_GT(source.out.size(), firstCode + 4);
  size_t secondCode = size_t(source.out[firstCode + 2] | (source.out[firstCode + 3] << 8)) &
                      CodeLengthMask;
  EXPECT_EQ(source.out.size(), firstCode + secondCode + 4);
}

}  // namespace
}  // namespace kelvo
