// DensedEncode against sources whose length differs from the size it was
// given: it must end (at the size, or with a read error), never loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "archive/check.h"
#include "archive/memory_entry.h"
#include "densed/densed.h"
#include "platform/run_error.h"
#include "test_data.h"

namespace kelvo {
namespace {

class VectorSource final : public DensedStreams {
 public:
  explicit VectorSource(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  size_t ReadSource(uint8_t* buffer, size_t n, uint16_t& check) override {
    size_t got = std::min(n, bytes_.size() - at_);
    std::memcpy(buffer, bytes_.data() + at_, got);
    at_ += got;
    check = uint16_t(check + BlockCheck(buffer, got));
    return got;
  }
  void UnreadSourceByte() override { --at_; }
  void WriteLengthWord(const uint8_t* word) override { out.insert(out.end(), word, word + 2); }
  void WriteCode(uint8_t* buffer, size_t n) override { out.insert(out.end(), buffer, buffer + n); }
  void ReadLengthWord(uint8_t*) override {}
  size_t ReadCode(uint8_t*, size_t) override { return 0; }
  void WriteOutput(const uint8_t*, size_t, uint16_t&) override {}
  uint16_t Check(const uint8_t* buffer, size_t n) override { return BlockCheck(buffer, n); }
  void ProgressStart(int32_t) override {}
  void ProgressShow(double) override {}
  std::vector<uint8_t> out;

 private:
  std::vector<uint8_t> bytes_;
  size_t at_ = 0;
};

uint32_t Encode(VectorSource& source, const MemoryBuffers& buffers, uint32_t size) {
  BuildCodeCaches();
  uint16_t check = CheckStart;
  size_t first = source.ReadSource(buffers.buffers().work + BlockSize, BlockSize, check);
  return DensedEncode(source, buffers.buffers(), size, uint16_t(first), check, false);
}

TEST(EncodeLoop, SourceLongerThanTheSizeEndsAtTheSize) {
  std::vector<uint8_t> bytes = test::RandomBytes(50000, 1, 4);
  MemoryBuffers buffers;
  VectorSource source(bytes);
  uint32_t packed = Encode(source, buffers, 40000);
  EXPECT_EQ(packed, source.out.size());
  DecodedEntry back = DecodeDensedEntry(source.out.data(), source.out.size(), false);
  EXPECT_FALSE(back.damaged);
  EXPECT_TRUE(back.data == std::vector<uint8_t>(bytes.begin(), bytes.begin() + 40000));
}

TEST(EncodeLoop, SourceShorterThanTheSizeIsAReadError) {
  MemoryBuffers buffers;
  VectorSource source(test::RandomBytes(40000, 2, 4));
  try {
    Encode(source, buffers, 70000);
    FAIL() << "no RunError";
  } catch (const RunErrorSignal& e) {
    EXPECT_EQ(e.code, 100);
  }
}

}  // namespace
}  // namespace kelvo
