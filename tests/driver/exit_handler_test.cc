// The exit handler: the message of each code and what happens to a new
// archive, in a scratch directory.
#include "driver/exit_handler.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/dos.h"
#include "select/elapsed.h"

namespace kelvo {
namespace {

namespace fs = std::filesystem;

// The host (UTF-8) names of ARC.KLV, its new archive ARC.<0xFB>CA and the
// extraction scratch file.
const char* const OldHost = "ARC.KLV";
const char* const NewHost = "ARC.\u221A" "CA";
const char* const ScratchHost = "VERDAN.\u221A" "CF";

class ExitHandlerTest : public testing::Test {
 protected:
  void SetUp() override {
    home_ = fs::current_path();
    char pattern[] = "/tmp/kelvo-exit-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    fs::current_path(dir_);
    run_.archiveName = "ARC.KLV";
    run_.archiveFile.name = run_.archiveName;
    run_.tempArchiveFile.name = "ARC.\xFB" "CA";
    run_.startTime = ClockMs();
  }
  void TearDown() override {
    fs::current_path(home_);
    fs::remove_all(dir_);
  }

  static void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
  }
  static std::string Read(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static bool Exists(const std::string& name) { return fs::exists(name); }
  // The new archive as the run makes it: new, for this run alone.
  void WriteOwnNew(const std::string& bytes) {
    std::string name = run_.tempArchiveFile.name.str();
    dos::LockResult lock;
    dos::Handle h = dos::CreateOwnNew(name, lock);
    ASSERT_NE(h, dos::NoHandle);
    ASSERT_EQ(dos::Write(h, bytes.data(), bytes.size()), long(bytes.size()));
    dos::Close(h);
  }

  // Runs the handler; gives its output without the time line, which it
  // checks, and in keptApart whether it says the new archive was kept apart.
  std::string Finish(uint16_t code, bool* keptApart = nullptr) {
    testing::internal::CaptureStdout();
    const bool apart = ExitHandler(run_, code);
    if (keptApart != nullptr) *keptApart = apart;
    std::string out = testing::internal::GetCapturedStdout();
    const std::string time = "Time of work: ";
    size_t at = out.rfind(time);
    EXPECT_NE(at, std::string::npos) << out;
    if (at == std::string::npos) return out;
    EXPECT_EQ(out.substr(at), time + "0.1 sec.\n");
    return out.substr(0, at);
  }

  fs::path home_, dir_;
  RunContext run_;
};

const std::string Header = "HEADER!!";  // an archive header is 8 bytes
const std::string Old = Header + "old entries";
const std::string New = Header + "new entries";

TEST_F(ExitHandlerTest, NormalEndCommitsTheNewArchiveOverTheOld) {
  Write(OldHost, Old);
  Write(NewHost, New);
  run_.buildingArchive = true;
  bool keptApart = true;
  EXPECT_EQ(Finish(0, &keptApart), "");
  EXPECT_FALSE(keptApart);
  EXPECT_EQ(Read(OldHost), New);
  EXPECT_FALSE(Exists(NewHost));
}

TEST_F(ExitHandlerTest, OpenArchivesAreClosedBeforeTheCommit) {
  Write(OldHost, Old);
  run_.archiveFile.handle = dos::OpenRead(run_.archiveName);
  run_.tempArchiveFile.handle = dos::Create(run_.tempArchiveFile.name);
  ASSERT_TRUE(run_.archiveFile.IsOpen() && run_.tempArchiveFile.IsOpen());
  ASSERT_EQ(dos::Write(run_.tempArchiveFile.handle, New.data(), New.size()), long(New.size()));
  run_.buildingArchive = true;
  EXPECT_EQ(Finish(0), "");
  EXPECT_EQ(Read(OldHost), New);
  EXPECT_FALSE(Exists(NewHost));
  EXPECT_FALSE(run_.archiveFile.IsOpen());
  EXPECT_FALSE(run_.tempArchiveFile.IsOpen());
}

TEST_F(ExitHandlerTest, FirstArchiveIsNamedWhenThereWasNoOldOne) {
  Write(NewHost, New);
  run_.buildingArchive = true;
  EXPECT_EQ(Finish(0), "");
  EXPECT_EQ(Read(OldHost), New);
}

TEST_F(ExitHandlerTest, OldArchiveOfAnotherCaseIsTheOneReplaced) {
  Write("arc.klv", Old);
  Write(NewHost, New);
  run_.buildingArchive = true;
  EXPECT_EQ(Finish(0), "");
  EXPECT_EQ(Read("arc.klv"), New);
  EXPECT_FALSE(Exists(OldHost));
}

TEST_F(ExitHandlerTest, HeaderOnlyNewArchiveIsRemovedAndTheOldStays) {
  Write(OldHost, Old);
  WriteOwnNew(Header);
  run_.buildingArchive = true;
  EXPECT_EQ(Finish(0), "Archive deleted. \n");
  EXPECT_EQ(Read(OldHost), Old);
  EXPECT_FALSE(Exists(NewHost));
}

TEST_F(ExitHandlerTest, ErrorRemovesTheNewArchiveAndKeepsTheOld) {
  for (bool headerOnly : {false, true}) {
    Write(OldHost, Old);
    WriteOwnNew(headerOnly ? Header : New);
    run_.buildingArchive = true;
    EXPECT_EQ(Finish(187), "Disk full.\n");
    EXPECT_EQ(Read(OldHost), Old);
    EXPECT_FALSE(Exists(NewHost));
  }
}

// A run that could not have the archive finds the new archive of the run
// that has it under the same name: that one is never removed, nor the old
// archive touched.
TEST_F(ExitHandlerTest, ANewArchiveThisRunDidNotMakeStays) {
  Write(OldHost, Old);
  Write(NewHost, New);
  run_.buildingArchive = true;
  EXPECT_EQ(Finish(196), "Archive [ARC.KLV] is in use by another run of Kelvo.\n");
  EXPECT_EQ(Read(OldHost), Old);
  EXPECT_EQ(Read(NewHost), New);
}

TEST_F(ExitHandlerTest, FailedCommitKeepsBothAndSaysWhere) {
  // The old name is taken by a directory, so the new archive cannot go there.
  fs::create_directory(OldHost);
  Write(std::string(OldHost) + "/KEEP", "x");
  Write(NewHost, New);
  run_.buildingArchive = true;
  bool keptApart = false;
  EXPECT_EQ(Finish(0, &keptApart),
            "Archive [ARC.KLV] not replaced; the new archive is kept as [ARC.\u221A" "CA].\n");
  EXPECT_TRUE(keptApart);  // the run's status is that of a failed write
  EXPECT_EQ(Read(NewHost), New);
  EXPECT_TRUE(Exists(std::string(OldHost) + "/KEEP"));
}

// A new archive that a writer the run's context holds writes is settled by
// that writer with the run's code, and the handler goes on from its fate as
// from that of the run's own new archive; the writer is given up.
class RecordingWriter : public NewArchiveWriter {
 public:
  RecordingWriter(NewArchiveFate fate, int& settledWith, bool& destroyed)
      : fate_(fate), settledWith_(settledWith), destroyed_(destroyed) {}
  ~RecordingWriter() override { destroyed_ = true; }
  NewArchiveFate Settle(uint16_t code) override {
    settledWith_ = code;
    return fate_;
  }

 private:
  NewArchiveFate fate_;
  int& settledWith_;
  bool& destroyed_;
};

TEST_F(ExitHandlerTest, AWriterTheRunHoldsIsSettledWithTheRunsCode) {
  struct Case {
    uint16_t code;
    NewArchiveFate fate;
    std::string out;
    bool keptApart;
  };
  const Case cases[] = {
      {0, NewArchiveFate::Replaced, "", false},
      {0, NewArchiveFate::KeptApart, "", true},
      {0, NewArchiveFate::Removed, "Archive deleted. \n", false},
      {255, NewArchiveFate::Removed, "Program canceled.\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.fate));
    int settledWith = -1;
    bool destroyed = false;
    run_.newArchiveWriter = std::make_unique<RecordingWriter>(c.fate, settledWith, destroyed);
    // The run's own new archive is not touched meanwhile.
    Write(OldHost, Old);
    Write(NewHost, New);
    bool keptApart = !c.keptApart;
    EXPECT_EQ(Finish(c.code, &keptApart), c.out);
    EXPECT_EQ(keptApart, c.keptApart);
    EXPECT_EQ(settledWith, c.code);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(run_.newArchiveWriter, nullptr);
    EXPECT_EQ(Read(OldHost), Old);
    EXPECT_EQ(Read(NewHost), New);
  }
}

// The run's own scratch file goes; one of another name (another run's, or
// a leftover) is not the run's to remove.
TEST_F(ExitHandlerTest, NoArchiveWorkLeavesFilesAloneButRemovesTheScratchFile) {
  Write(OldHost, Old);
  Write(NewHost, New);
  Write(ScratchHost, "another run's");
  fs::create_directory("SUB");
  ASSERT_TRUE(run_.extractTempFile.CreateBeside("SUB\\A.TXT"));
  ASSERT_EQ(dos::Write(run_.extractTempFile.Handle(), "partial", 7), 7);
  ASSERT_EQ(std::distance(fs::directory_iterator("SUB"), fs::directory_iterator()), 1);
  EXPECT_EQ(Finish(0), "");
  EXPECT_EQ(Read(OldHost), Old);
  EXPECT_EQ(Read(NewHost), New);
  EXPECT_EQ(Read(ScratchHost), "another run's");
  EXPECT_TRUE(fs::is_empty("SUB"));
  EXPECT_FALSE(run_.extractTempFile.IsOpen());
}

// The scratch files that worker threads restored entries into and that
// were not yet given their names go too, after a break as after a normal
// end; one that has taken its name (and is forgotten) stays.
TEST_F(ExitHandlerTest, TheScratchFilesOfEntriesRestoredAheadGo) {
  for (uint16_t code : {uint16_t(0), uint16_t(255)}) {
    SCOPED_TRACE(code);
    fs::create_directory("SUB");
    fs::create_directory("SUB2");
    ScratchFile& first = run_.workerScratchFiles.Add();
    ASSERT_TRUE(first.CreateBeside("SUB\\A.TXT"));
    ScratchFile& second = run_.workerScratchFiles.Add();
    ASSERT_TRUE(second.CreateBeside("SUB2\\B.TXT"));
    ScratchFile& named = run_.workerScratchFiles.Add();
    ASSERT_TRUE(named.CreateBeside("SUB\\C.TXT"));
    BoundFile released = named.Release();
    dos::Close(released.handle);
    ASSERT_TRUE(dos::Rename(released.name.view(), "SUB\\C.TXT"));
    run_.workerScratchFiles.Forget(named);
    Finish(code);
    EXPECT_EQ(std::distance(fs::directory_iterator("SUB"), fs::directory_iterator()), 1);
    EXPECT_TRUE(fs::exists("SUB/C.TXT"));
    EXPECT_TRUE(fs::is_empty("SUB2"));
    fs::remove_all("SUB");
    fs::remove_all("SUB2");
  }
}

TEST_F(ExitHandlerTest, ErrorWithoutArchiveWorkPrintsOnlyItsMessage) {
  EXPECT_EQ(Finish(255), "Program canceled.\n");
}

TEST(RunErrorMessage, TableArchiveNamesAndUnnamedCodes) {
  const ShortString archiveName = "C:\\X\\*.KLV";
  struct { uint16_t code; const char* message; } cases[] = {
      {0, ""},
      {100, "Disk read error."},
      {101, "Disk write error."},
      {186, "File(s) not found."},
      {187, "Disk full."},
      {188, "80286/386/486 expected."},
      {189, "Archive [C:\\X\\*.KLV] would pass 2 GB; use volumes (/v)."},
      {190, "Archive [C:\\X\\*.KLV] created alter version of Kelvo."},
      {191, "Archive [C:\\X\\*.KLV] is not Kelvo format."},
      {192, "Archive [C:\\X\\*.KLV] damaged."},
      {193, "Archive [C:\\X\\*.KLV] not found."},
      {194, "List Files overflow."},
      {196, "Archive [C:\\X\\*.KLV] is in use by another run of Kelvo."},
      {198, "Archive [C:\\X\\*.KLV] has the extension of a new archive; rename it."},
      {197, "Pointer unNormalized operation."},
      {199, "Bad huffman code."},
      {200, "Division by zero."},
      {203, "RAM error."},
      {204, "RAM error."},
      {205, "Float error."},
      {206, "Float error."},
      {207, "Float error."},
      {213, "Collection error."},
      {214, "Collection error."},
      {255, "Program canceled."},
      {2, "Run-Time error #   2"},
      {215, "Run-Time error # 215"},
      {195, "Run-Time error # 195"},
      {65535, "Run-Time error #65535"},
  };
  for (auto c : cases) EXPECT_EQ(RunErrorMessage(c.code, archiveName).str(), c.message) << c.code;
}

}  // namespace
}  // namespace kelvo
