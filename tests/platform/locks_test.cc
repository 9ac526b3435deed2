// The locks that keep two runs on one archive apart, and the new files a run
// makes for itself. Another run is played by a descriptor of the test's own:
// flock locks of two open files exclude each other within one process too.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/dos.h"
#include "scratch.h"

namespace kelvo::dos {
namespace {

namespace fs = std::filesystem;

// ARC.<0xFB>CA, the new archive of ARC.KLV, and its host spelling.
const std::string NewName = "ARC.\xFB" "CA";
const std::string NewHost = "ARC.\xE2\x88\x9A" "CA";

class Locks : public test::ScratchDir {
 protected:
  void TearDown() override {
    ReleaseLocks();
    PretendNoLocks(false);
    if (other_ >= 0) close(other_);
    test::ScratchDir::TearDown();
  }
  // Another run's lock on the host file `host`: false when it cannot have it.
  bool OtherRunLocks(const std::string& host, int how) {
    if (other_ >= 0) close(other_);
    other_ = open(host.c_str(), O_RDONLY);
    return other_ >= 0 && flock(other_, how | LOCK_NB) == 0;
  }
  int other_ = -1;
};

// The new archive is locked for the whole run, however often its handles
// are closed, and given up only at the end of the run.
TEST_F(Locks, ANewFileIsHeldUntilTheLocksAreReleased) {
  std::string name = NewName;
  LockResult result;
  Handle h = CreateOwnNew(name, result);
  ASSERT_NE(h, NoHandle);
  EXPECT_EQ(result, LockResult::Locked);
  EXPECT_EQ(name, NewName);
  EXPECT_EQ(Write(h, "new", 3), 3);
  Close(h);
  EXPECT_TRUE(HoldsFile(NewName));
  EXPECT_FALSE(OtherRunLocks(NewHost, LOCK_SH));
  // Made again by the same run (an update that turns into an add): emptied.
  h = CreateOwnNew(name, result);
  ASSERT_NE(h, NoHandle);
  EXPECT_EQ(Size(h), 0);
  Close(h);
  ReleaseLocks();
  EXPECT_FALSE(HoldsFile(NewName));
  EXPECT_TRUE(OtherRunLocks(NewHost, LOCK_EX));
}

// One file given up before the end of the run (a program that writes one
// archive after another): the others stay held.
TEST_F(Locks, OneFileIsGivenUpAlone) {
  test::WriteFile("ARC.KLV", "old");
  ASSERT_EQ(LockForRun("ARC.KLV"), LockResult::Locked);
  std::string name = NewName;
  LockResult result;
  Handle h = CreateOwnNew(name, result);
  ASSERT_NE(h, NoHandle);
  Close(h);
  FileId archive;
  ASSERT_TRUE(IdentifyFile("ARC.KLV", archive));
  ReleaseLock(archive);
  EXPECT_FALSE(HoldsFile("ARC.KLV"));
  EXPECT_TRUE(OtherRunLocks("ARC.KLV", LOCK_EX));
  EXPECT_TRUE(HoldsFile(NewName));
  EXPECT_FALSE(OtherRunLocks(NewHost, LOCK_SH));
}

// Two writers of one process hold the same locks; the names they claim keep
// them apart, whatever the spelling of the name.
TEST_F(Locks, AClaimedNameIsRefusedToASecondWriter) {
  fs::create_directory("SUB");
  ASSERT_TRUE(ClaimName("SUB\\ARC.KLV"));
  for (const char* other : {"SUB\\ARC.KLV", "sub/arc.klv", "SUB\\..\\SUB\\Arc.Klv"})
    EXPECT_FALSE(ClaimName(other)) << other;
  EXPECT_TRUE(ClaimName("SUB\\OTHER.KLV"));
  UnclaimName("sub\\ARC.KLV");
  EXPECT_TRUE(ClaimName("SUB\\ARC.KLV"));
  UnclaimName("SUB\\ARC.KLV");
  UnclaimName("SUB\\OTHER.KLV");
}

// What may be at the new archive's name already: a leftover no run holds is
// replaced; another run's file, a link, a directory or the archive this run
// holds are never opened for writing, and stay as they are.
TEST_F(Locks, WhatIsFoundAtTheNewName) {
  test::WriteFile("VICTIM", "victim");
  struct Case {
    const char* what;
    void (*make)();
    bool otherRunHolds;
    LockResult result;
  } cases[] = {
      {"a leftover", [] { test::WriteFile(NewHost, "leftover"); }, false, LockResult::Locked},
      {"another run's", [] { test::WriteFile(NewHost, "another run's"); }, true, LockResult::Busy},
      {"a link", [] { fs::create_symlink("VICTIM", NewHost); }, false, LockResult::Failed},
      {"a dangling link", [] { fs::create_symlink("NOWHERE", NewHost); }, false,
       LockResult::Failed},
      {"a directory", [] { fs::create_directory(NewHost); }, false, LockResult::Failed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(NewHost);
    c.make();
    if (c.otherRunHolds) {
      ASSERT_TRUE(OtherRunLocks(NewHost, LOCK_EX));
    }
    std::string name = NewName;
    LockResult result;
    Handle h = CreateOwnNew(name, result);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(h != NoHandle, c.result == LockResult::Locked);
    if (h != NoHandle) {
      EXPECT_EQ(Size(h), 0);
      Close(h);
      EXPECT_TRUE(DeleteOwnNew(NewName));
    } else if (c.result == LockResult::Busy) {
      EXPECT_EQ(test::ReadFile(NewHost), "another run's");
      EXPECT_FALSE(DeleteOwnNew(NewName)) << "not this run's to remove";
      EXPECT_EQ(test::ReadFile(NewHost), "another run's");
    }
    EXPECT_EQ(test::ReadFile("VICTIM"), "victim");
    if (other_ >= 0) close(other_), other_ = -1;
  }
  fs::remove_all(NewHost);
  // The archive this run holds, named as its own new copy.
  test::WriteFile(NewHost, "the archive");
  ASSERT_EQ(LockForRun(NewName), LockResult::Locked);
  std::string name = NewName;
  LockResult result;
  EXPECT_EQ(CreateOwnNew(name, result), NoHandle);
  EXPECT_EQ(result, LockResult::Failed);
  EXPECT_EQ(test::ReadFile(NewHost), "the archive");
  EXPECT_FALSE(DeleteOwnNew(NewName));
}

// Where the file system has no locks, a file found at the name cannot be
// told from a run's that still works: it is left alone, and the new archive
// gets a name of its own.
TEST_F(Locks, WithoutLocksTheNewFileHasANameOfItsOwn) {
  PretendNoLocks(true);
  test::WriteFile(NewHost, "another run's");
  std::string first = NewName, second = NewName;
  LockResult result;
  Handle a = CreateOwnNew(first, result);
  EXPECT_EQ(result, LockResult::Unsupported);
  Handle b = CreateOwnNew(second, result);
  ASSERT_NE(a, NoHandle);
  ASSERT_NE(b, NoHandle);
  Close(a);
  Close(b);
  EXPECT_NE(first, second);
  for (const std::string& name : {first, second}) {
    EXPECT_EQ(name.rfind("ARC-", 0), 0u) << name;
    EXPECT_EQ(name.substr(name.size() - 4), ".\xFB" "CA") << name;
    EXPECT_EQ(name.size(), NewName.size() + 9) << name;
  }
  EXPECT_EQ(test::ReadFile(NewHost), "another run's");
  EXPECT_TRUE(DeleteOwnNew(first));
  EXPECT_FALSE(DeleteOwnNew(NewName));
  EXPECT_EQ(test::ReadFile(NewHost), "another run's");
  EXPECT_EQ(LockForRun(NewName), LockResult::Unsupported);
  EXPECT_TRUE(HoldsFile(NewName)) << "claimed all the same";
}

// A lock on the archive is on the file its name names at the moment the
// lock is had; a file renamed over the name since is not held.
TEST_F(Locks, TheArchiveIsLockedByWhatItsNameNames) {
  EXPECT_EQ(LockForRun("ARC.KLV"), LockResult::Missing);
  test::WriteFile("ARC.KLV", "old");
  ASSERT_TRUE(OtherRunLocks("ARC.KLV", LOCK_SH));
  EXPECT_EQ(LockForRun("ARC.KLV"), LockResult::Busy);
  close(other_), other_ = -1;
  EXPECT_EQ(LockForRun("ARC.KLV"), LockResult::Locked);
  EXPECT_EQ(LockForRun("arc.klv"), LockResult::Locked) << "held already";
  EXPECT_TRUE(HoldsFile("ARC.KLV"));
  test::WriteFile("NEW", "new");
  fs::rename("NEW", "ARC.KLV");
  EXPECT_FALSE(HoldsFile("ARC.KLV"));
}

// Readers share an archive; a run that writes it keeps them out.
TEST_F(Locks, ReadersShareAndWritersExclude) {
  test::WriteFile("ARC.KLV", "archive");
  LockResult result;
  ASSERT_TRUE(OtherRunLocks("ARC.KLV", LOCK_SH));
  Handle h = OpenReadShared("ARC.KLV", result);
  EXPECT_EQ(result, LockResult::Locked);
  ASSERT_NE(h, NoHandle);
  Close(h);
  ASSERT_TRUE(OtherRunLocks("ARC.KLV", LOCK_EX));
  EXPECT_EQ(OpenReadShared("ARC.KLV", result), NoHandle);
  EXPECT_EQ(result, LockResult::Busy);
  close(other_), other_ = -1;
  EXPECT_EQ(OpenReadShared("MISSING.KLV", result), NoHandle);
  EXPECT_EQ(result, LockResult::Missing);
  // The run's own archive is read under the lock it holds.
  ASSERT_EQ(LockForRun("ARC.KLV"), LockResult::Locked);
  h = OpenReadShared("ARC.KLV", result);
  EXPECT_NE(h, NoHandle);
  Close(h);
}

}  // namespace
}  // namespace kelvo::dos
