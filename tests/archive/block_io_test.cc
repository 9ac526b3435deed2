// The block I/O routines: exact-length tests, the run errors of their results and the
// order of the two write tests, check value accumulation, scrambling.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

#include "archive/block_io.h"
#include "archive/check.h"
#include "densed/block_check.h"
#include "densed/garble.h"
#include "tests/archive/archive_fixture.h"

namespace kelvo::testing {
namespace {

class BlockIo : public ArchiveTest {
 protected:
  // A handle the host layer does not know: every read and write reports an
  // I/O error.
  static constexpr dos::Handle Broken = 987654;
  // A file on a disk that is full after `room` more bytes: the process's
  // file size limit stands in for the disk's size.
  dos::Handle Full(rlim_t room = 0) {
    signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &saved_);
    limited_ = true;
    dos::Handle h = dos::Create("FULL.DAT");
    rlimit limit = saved_;
    limit.rlim_cur = room;
    setrlimit(RLIMIT_FSIZE, &limit);
    return h;
  }
  void TearDown() override {
    if (limited_) setrlimit(RLIMIT_FSIZE, &saved_);
    ArchiveTest::TearDown();
  }
  rlimit saved_{};
  bool limited_ = false;
  dos::Handle FileWith(const std::string& contents) {
    WriteHostFile("IN.DAT", ToBytes(contents));
    return dos::OpenRead("IN.DAT");
  }
};

TEST_F(BlockIo, ReadExactShortOrFailingIs100) {
  dos::Handle h = FileWith("abc");
  uint8_t b[8];
  EXPECT_EQ(CodeOf(ReadExact(h, b, 3)), -1);
  EXPECT_EQ(CodeOf(ReadExact(h, b, 1)), 100);  // at the end
  EXPECT_EQ(CodeOf(ReadExact(Broken, b, 1)), 100);
  dos::Close(h);
}

TEST_F(BlockIo, WriteCodesAndTheirOrder) {
  uint8_t b[4] = {1, 2, 3, 4};
  dos::Handle full = Full();
  size_t n = 4;
  uint16_t sum = 0;
  // A header write tests the count first: a failing write is "Disk full.".
  EXPECT_EQ(CodeOf(WriteExact(full, b, 4)), 187);
  EXPECT_EQ(CodeOf(WriteExact(Broken, b, 4)), 187);
  // The data writers test the error first.
  EXPECT_EQ(CodeOf((n = 4, CheckAndWrite(Broken, b, n, sum))), 101);
  EXPECT_EQ(CodeOf((n = 4, CheckAndWrite(full, b, n, sum))), 187);
  EXPECT_EQ(CodeOf((n = 4, GarbleAndWrite(Broken, b, n, 0))), 101);
  EXPECT_EQ(CodeOf((n = 4, GarbleAndWrite(full, b, n, 0))), 187);
  dos::Close(full);
}

TEST_F(BlockIo, ShortWriteIsDiskFull) {
  uint8_t b[4] = {1, 2, 3, 4};
  dos::Handle full = Full(2);
  size_t n = 4;
  uint16_t sum = 0;
  EXPECT_EQ(CodeOf(CheckAndWrite(full, b, n, sum)), 187);
  EXPECT_EQ(n, 2u);  // the number stored
  dos::Close(full);
}

TEST_F(BlockIo, DataWriteOfZeroBytesIsDiskFull) {
  dos::Handle out = dos::Create("OUT.DAT");
  uint8_t b[1] = {0};
  size_t n = 0;
  uint16_t sum = 0x1234;
  EXPECT_EQ(CodeOf(CheckAndWrite(out, b, n, sum)), 187);
  EXPECT_EQ(sum, 0x1234);
  n = 0;
  EXPECT_EQ(CodeOf(GarbleAndWrite(out, b, n, 0)), 187);
  dos::Close(out);
}

// An archive stays below 2^31 bytes: a write of either archive writer that
// would make it reach that size ends the run with RunError 189 before any of
// it is written, while every byte up to the last one below the limit is
// written. The archive is a sparse file that already holds nearly 2 GiB.
TEST_F(BlockIo, ArchiveWritesStopBeforeTwoGigabytes) {
  dos::Handle h = dos::Create("BIG.KLV");
  ASSERT_NE(h, dos::NoHandle);
  ASSERT_EQ(ftruncate(h, ArchiveSizeLimit - 10), 0);
  ASSERT_TRUE(dos::Seek(h, ArchiveSizeLimit - 10));
  uint8_t b[16] = {};
  size_t n = 10;
  EXPECT_EQ(CodeOf(WriteExact(h, b, 10)), 189);
  EXPECT_EQ(CodeOf(GarbleAndWrite(h, b, n, 0)), 189);
  EXPECT_EQ(dos::Size(h), ArchiveSizeLimit - 10);
  EXPECT_EQ(CodeOf(WriteExact(h, b, 9)), -1);
  EXPECT_EQ(dos::Size(h), ArchiveSizeLimit - 1);
  n = 1;
  EXPECT_EQ(CodeOf(GarbleAndWrite(h, b, n, 0)), 189);
  EXPECT_EQ(dos::Size(h), ArchiveSizeLimit - 1);
  // Bytes written over what the archive holds (a trailer rewritten in
  // place) do not make it grow.
  ASSERT_TRUE(dos::Seek(h, ArchiveSizeLimit - 8));
  EXPECT_EQ(CodeOf(WriteExact(h, b, 7)), -1);
  dos::Close(h);
}

TEST_F(BlockIo, CheckOfFileAbcIs4591) {
  dos::Handle h = FileWith("abc");
  std::vector<uint8_t> block(BlockSize);
  uint16_t sum = CheckStart;
  size_t n = BlockSize;
  ReadAndCheck(h, block.data(), n, sum);
  EXPECT_EQ(n, 3u);
  EXPECT_EQ(sum, 0x4591);
  n = BlockSize;  // at the end: nothing read, nothing added
  ReadAndCheck(h, block.data(), n, sum);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(sum, 0x4591);
  n = 1;
  EXPECT_EQ(CodeOf(ReadAndCheck(Broken, block.data(), n, sum)), 100);
  dos::Close(h);
}

TEST_F(BlockIo, BlocksOf32752And1BothEnterTheSum) {
  std::string contents(32753, 'x');
  contents[100] = 'y';
  dos::Handle h = FileWith(contents);
  std::vector<uint8_t> block(BlockSize);
  uint16_t sum = CheckStart;
  size_t n = BlockSize;
  ReadAndCheck(h, block.data(), n, sum);
  EXPECT_EQ(n, 32752u);
  n = BlockSize;
  ReadAndCheck(h, block.data(), n, sum);
  EXPECT_EQ(n, 1u);
  EXPECT_EQ(sum, ReferenceCheck(ToBytes(contents)));
  dos::Close(h);
}

TEST_F(BlockIo, CheckAndWriteWithoutFileOnlySums) {
  uint8_t b[3] = {'a', 'b', 'c'};
  size_t n = 3;
  uint16_t sum = CheckStart;
  CheckAndWrite(dos::NoHandle, b, n, sum);
  EXPECT_EQ(n, 3u);
  EXPECT_EQ(sum, 0x4591);
}

TEST_F(BlockIo, ScramblingFollowsGarbleKey) {
  const std::string plain = "Sixteen bytes!!!and an odd tail";
  for (uint16_t key : {uint16_t(0), uint16_t(0x1357)}) {
    Bytes b = ToBytes(plain);
    dos::Handle out = dos::Create("G.DAT");
    size_t n = b.size();
    GarbleAndWrite(out, b.data(), n, key);
    dos::Close(out);
    Bytes expected = ToBytes(plain);
    ReferenceGarble(expected.data(), expected.size(), key);
    EXPECT_EQ(b, expected) << "the caller's buffer, key " << key;
    EXPECT_EQ(ReadHostFile("G.DAT"), expected) << key;

    dos::Handle in = dos::OpenRead("G.DAT");
    Bytes back(64);
    n = back.size();
    ReadAndUngarble(in, back.data(), n, key);
    dos::Close(in);
    back.resize(n);
    EXPECT_EQ(back, ToBytes(plain)) << key;
  }
}

}  // namespace
}  // namespace kelvo::testing
