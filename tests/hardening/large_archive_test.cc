// Archives and files of 2 GiB or more. Only the selection of files to add
// leaves such files out; an archive, a volume or a file about to be
// overwritten is found whatever its size. No new archive reaches 2 GiB: the
// run ends first, with a message of its own and the status of a failed write,
// and the old archive and every source stay as they were. The big files are
// sparse and lie on a small tmpfs, so a run that wrote their bytes for real
// would fill it at once instead of writing gigabytes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/archive/archive_builder.h"
#include "tests/hardening/hardening_fixture.h"

namespace kelvo::hardening {
namespace {

using kelvo::testing::ArchiveBuilder;
using kelvo::testing::EntrySpec;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr int64_t TwoGiB = int64_t{1} << 31;

class LargeArchiveTest : public HardeningTest {
 protected:
  void SetUp() override {
    disk_.emplace(Dir().PathOf("FS"), 16 * 1024);
    if (!disk_->ok()) GTEST_SKIP() << disk_->why();
  }
  // Runs kelvo on the small disk.
  e2e::RunResult KelvoThere(int status, std::vector<std::string> args) {
    return KelvoEnding(status, std::move(args), Dir().PathOf("FS"));
  }
  // Writes `archive` to rel on the small disk, followed by a hole of
  // `holeBytes`: the data of its last entry.
  void WriteSparse(const std::string& rel, const ArchiveBuilder& archive, int64_t holeBytes) {
    archive.WriteTo(Dir().PathOf("FS/" + rel));
    const int64_t size = int64_t(archive.bytes().size()) + holeBytes;
    ASSERT_EQ(truncate(Dir().PathOf("FS/" + rel).c_str(), size), 0);
  }
  // A sparse file of `size` bytes.
  void WriteHole(const std::string& rel, int64_t size) {
    int fd = open(Dir().PathOf("FS/" + rel).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, size), 0);
    close(fd);
  }
  int64_t SizeOf(const std::string& rel) {
    struct stat st;
    return stat(Dir().PathOf("FS/" + rel).c_str(), &st) == 0 ? int64_t(st.st_size) : -1;
  }
  // An archive of more than 2 GiB: A.TXT, then HUGE.BIN, Stored, whose data
  // is the hole that ends the file.
  void WriteHugeArchive(const std::string& rel) {
    EntrySpec huge;
    huge.name = "HUGE.BIN";
    huge.originalSize = huge.packedSize = HugeEntry;
    huge.checkValue = 0x4038;
    ArchiveBuilder b;
    b.Header().Stored("A.TXT", "a").Entry(huge);
    WriteSparse(rel, b, HugeEntry);
  }
  static constexpr int64_t HugeEntry = TwoGiB - 10;

 private:
  std::optional<SmallDisk> disk_;
};

// The reproduction: an archive past 2 GiB was not found, so l, t and x
// printed only the banner and a replaced it with one of a few bytes. Now it
// is listed, and adding to it ends before the copy of its big entry would
// make the new archive reach 2 GiB: the old archive stays, the new one is
// gone, and nothing is moved.
TEST_F(LargeArchiveTest, AnArchiveOfMoreThanTwoGigabytesIsNeverReplacedByASmallOne) {
  WriteHugeArchive("BIG.KLV");
  const int64_t size = SizeOf("BIG.KLV");
  ASSERT_GT(size, TwoGiB);
  e2e::RunResult list = KelvoThere(0, {"l", "BIG"});
  EXPECT_THAT(list.out, HasSubstr(" HUGE.BIN "));
  EXPECT_THAT(list.out, HasSubstr("   2 file(s) "));

  Dir().WriteFile("FS/SMALL.TXT", "small\n");
  for (const char* command : {"a", "m", "u"}) {
    SCOPED_TRACE(command);
    e2e::RunResult r = KelvoThere(101, {command, "BIG", "SMALL.TXT"});
    EXPECT_THAT(r.out, HasSubstr("Archive [BIG.KLV] would pass 2 GB; use volumes (/v).\n"));
    EXPECT_THAT(r.out, Not(HasSubstr("Deleted")));
    EXPECT_EQ(SizeOf("BIG.KLV"), size);
    EXPECT_EQ(Dir().ReadFile("FS/SMALL.TXT"), "small\n");
    EXPECT_TRUE(NoLeftovers());
  }
  // The Russian edition's message.
  const std::string russian = e2e::ProgramPath("kelvo-ru");
  if (!russian.empty()) {
    e2e::RunResult r = Checked(Run(russian, {.args = {"a", "BIG", "SMALL.TXT"},
                                             .cwd = Dir().PathOf("FS")}),
                               101);
    EXPECT_THAT(r.out, HasSubstr("Архив [BIG.KLV] превысил бы 2 Гб; разбейте его на тома (/v).\n"));
    EXPECT_EQ(SizeOf("BIG.KLV"), size);
  }
}

// A volume of 2 GiB or more is a volume like any other to the walk.
TEST_F(LargeArchiveTest, AVolumeOfMoreThanTwoGigabytesIsFollowed) {
  ArchiveBuilder first;
  first.Header().Stored("FIRST.TXT", "first");
  first.WriteTo(Dir().PathOf("FS/SET.KLV"));
  WriteHugeArchive("SET.01A");
  e2e::RunResult r = KelvoThere(0, {"l", "/v1", "/y", "SET"});
  EXPECT_THAT(r.out, HasSubstr("Open archive - SET.01A\n"));
  EXPECT_THAT(r.out, HasSubstr(" HUGE.BIN "));
}

// A file of 2 GiB or more on disk is a file that exists: extracting an entry
// of its name asks first (here /n keeps it), and never overwrites it unasked.
TEST_F(LargeArchiveTest, AnExistingFileOfTwoGigabytesIsNotOverwrittenUnasked) {
  ArchiveBuilder b;
  b.Header().Stored("HUGE.BIN", "small");
  b.WriteTo(Dir().PathOf("FS/ARC.KLV"));
  WriteHole("HUGE.BIN", TwoGiB);
  e2e::RunResult r = KelvoThere(0, {"x", "/n", "ARC"});
  EXPECT_THAT(r.out, Not(HasSubstr("Extracting: ")));
  EXPECT_EQ(SizeOf("HUGE.BIN"), TwoGiB);
}

// A file of 2 GiB or more is left out of the selection with a line, and the
// run ends with status 2; the move deletes only what it archived.
TEST_F(LargeArchiveTest, AFileOfTwoGigabytesLeftOutEndsWithStatusTwo) {
  WriteHole("HUGE.BIN", TwoGiB);
  Dir().WriteFile("FS/SMALL.TXT", "small\n");
  e2e::RunResult r = KelvoThere(2, {"m", "ARC", "*.*"});
  EXPECT_THAT(r.out, HasSubstr("File [HUGE.BIN] is too large (2 GB or more), skipped.\n"));
  EXPECT_THAT(r.out, HasSubstr("Deleted 1 file(s) "));
  EXPECT_EQ(SizeOf("HUGE.BIN"), TwoGiB);
  EXPECT_EQ(SizeOf("SMALL.TXT"), -1);
}

}  // namespace
}  // namespace kelvo::hardening
