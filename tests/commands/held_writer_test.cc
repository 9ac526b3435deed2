// The writer of the run's new archive that the run's context holds: the end
// of the run puts its new archive in place at a normal end, with the line
// that says where it was kept when it cannot take the old one's place, and
// removes it after a break or an error, leaving the old archive as it was.
#include "commands/held_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/dos.h"
#include "tests/platform/scratch.h"

namespace kelvo {
namespace {

namespace fs = std::filesystem;

class HeldWriterTest : public test::ScratchDir {
 protected:
  void SetUp() override {
    test::ScratchDir::SetUp();
    run_.archiveName = "ARC.KLV";
    run_.archiveFile.name = run_.archiveName;
    std::ofstream("DATA.TXT") << "data to be added";
  }
  // An old archive of one entry, and the writer's new copy of it with one
  // entry more, not yet settled.
  api::Writer& Begun() {
    {
      api::Writer old;
      EXPECT_EQ(old.Create("ARC.KLV"), api::Status::Ok);
      api::AddOptions name;
      name.storedName = "OLD.TXT";
      EXPECT_EQ(old.AddData("old", 3, name), api::Status::Ok);
      EXPECT_EQ(old.Commit(), api::Status::Ok);
    }
    oldBytes_ = Read("ARC.KLV");
    api::Writer& writer = HoldNewWriter(run_);
    api::WriteOptions options;
    options.oldMustExist = true;
    EXPECT_EQ(writer.UpdateCp866("ARC.KLV", options), api::Status::Ok);
    api::Entry entry;
    EXPECT_EQ(writer.NextOld(entry), api::Status::Ok);
    EXPECT_EQ(writer.KeepOld(), api::Status::Ok);
    EXPECT_EQ(writer.AddFileCp866("DATA.TXT"), api::Status::Ok);
    return writer;
  }
  static std::string Read(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // What was written to standard output since it was captured.
  static std::string Shown() {
    dos::FlushOut();
    return testing::internal::GetCapturedStdout();
  }
  static std::string NewCopy() { return "ARC.\u221A" "CA"; }

  RunContext run_;
  std::string oldBytes_;
};

TEST_F(HeldWriterTest, ANormalEndPutsTheNewArchiveInPlace) {
  Begun();
  testing::internal::CaptureStdout();
  EXPECT_EQ(run_.newArchiveWriter->Settle(0), NewArchiveFate::Replaced);
  EXPECT_EQ(Shown(), "");
  EXPECT_FALSE(fs::exists(NewCopy()));
  EXPECT_GT(Read("ARC.KLV").size(), oldBytes_.size());
}

TEST_F(HeldWriterTest, ABreakOrAnErrorLeavesTheOldArchiveAndNoNewCopy) {
  for (uint16_t code : {255, 101}) {
    SCOPED_TRACE(code);
    api::Writer& writer = Begun();
    ASSERT_TRUE(fs::exists(NewCopy()));
    EXPECT_EQ(run_.newArchiveWriter->Settle(code), NewArchiveFate::Removed);
    EXPECT_FALSE(fs::exists(NewCopy()));
    EXPECT_EQ(Read("ARC.KLV"), oldBytes_);
    // The writer holds nothing afterwards.
    EXPECT_NE(writer.KeepOld(), api::Status::Ok);
  }
}

TEST_F(HeldWriterTest, ANewArchiveThatCannotTakeTheNameIsKeptApartWithItsLine) {
  Begun();
  // The old archive's name is taken by a directory by the time of the end.
  fs::rename("ARC.KLV", "OLD.KLV");
  fs::create_directory("ARC.KLV");
  std::ofstream("ARC.KLV/KEEP") << "x";
  testing::internal::CaptureStdout();
  EXPECT_EQ(run_.newArchiveWriter->Settle(0), NewArchiveFate::KeptApart);
  EXPECT_EQ(Shown(),
            "Archive [ARC.KLV] not replaced; the new archive is kept as [ARC.\u221A" "CA].\n");
  EXPECT_TRUE(fs::exists(NewCopy()));
}

}  // namespace
}  // namespace kelvo
