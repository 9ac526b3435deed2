// What a writer offers before and at its commit: the new copy read as it
// stands (each full volume too, from the volume question), what became of
// every volume, and the old entries walked a second time.
#include <string>
#include <vector>

#include "tests/api/api_fixture.h"

namespace kelvo::api_test {
namespace {

using api::CommitInfo;
using api::Entry;
using api::Fate;
using api::Reader;
using api::Status;
using api::Writer;

class BeforeCommit : public ApiTest {
 public:
  // Adds one 480-byte entry: with a volume size of 1500 each takes a volume
  // of its own (with the 1000 bytes beside it the first fits; the next does
  // not fit what one leaves).
  static void AddVolumeEntry(Writer& writer, const std::string& name) {
    const std::string data(480, name[0]);
    ASSERT_EQ(writer.AddData(data.data(), data.size(), {.storedName = name}), Status::Ok);
  }
};

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::vector<std::string> NamesOf(Reader& reader) {
  std::vector<std::string> names;
  for (const Entry& e : EntriesOf(reader)) names.push_back(e.name.utf8);
  return names;
}

// Every entry of the reader tested: the names of those that are whole.
std::vector<std::string> GoodOf(Reader& reader) {
  std::vector<std::string> good;
  for (const Entry& e : EntriesOf(reader))
    if (reader.Test(e).good()) good.push_back(e.name.utf8);
  return good;
}

// The new copy reads as written so far, its scrambled entries under the
// writer's own key; what follows goes on into the same archive.
TEST_F(BeforeCommit, TheNewCopyIsReadAsItStands) {
  Writer writer;
  Reader reader;
  ASSERT_EQ(reader.Open(Path("NOTHING.KLV")), Status::NotFound);
  ASSERT_EQ(writer.Create(Path("ARC.KLV"), {.password = "secret"}), Status::Ok);
  ASSERT_EQ(writer.AddFile(Path("SHORT.TXT"), {.storedName = "SHORT.TXT"}), Status::Ok);
  ASSERT_EQ(writer.AddFile(Path("BIG.TXT"), {.storedName = "BIG.TXT"}), Status::Ok);

  ASSERT_EQ(writer.OpenNewCopy(reader), Status::Ok);
  EXPECT_EQ(reader.Archive().name.bytes, writer.NewCopyName().bytes);
  EXPECT_EQ(GoodOf(reader), (std::vector<std::string>{"SHORT.TXT", "BIG.TXT"}));
  ASSERT_EQ(writer.OpenNewCopy(reader, {.password = "wrong"}), Status::Ok);
  for (const Entry& e : EntriesOf(reader))
    EXPECT_EQ(reader.Test(e).outcome, api::Outcome::Garbled) << e.name.utf8;
  reader.Close();

  ASSERT_EQ(writer.AddData("new", 3, {.storedName = "NEW.TXT"}), Status::Ok);
  ASSERT_EQ(writer.Commit(), Status::Ok);
  ASSERT_EQ(reader.Open(Path("ARC.KLV"), {.password = "secret"}), Status::Ok);
  EXPECT_EQ(GoodOf(reader), (std::vector<std::string>{"SHORT.TXT", "BIG.TXT", "NEW.TXT"}));

  // Nothing begun (never, or no longer): the reader is left closed.
  EXPECT_EQ(writer.OpenNewCopy(reader), Status::InvalidArgument);
  EXPECT_FALSE(reader.IsOpen());
  EXPECT_EQ(Writer().OpenNewCopy(reader), Status::InvalidArgument);
}

// Each volume, once full, is read from the volume question with the
// entries it holds, before the next volume is begun.
TEST_F(BeforeCommit, EachFullVolumeIsReadFromTheVolumeQuestion) {
  struct Tester : api::Observer {
    api::Answer VolumeFull(const api::ArchiveInfo&) override {
      Reader reader;
      if (writer->OpenNewCopy(reader) != Status::Ok) return api::Answer::Stop;
      volumes.push_back(GoodOf(reader));
      return api::Answer::Yes;
    }
    Writer* writer = nullptr;
    std::vector<std::vector<std::string>> volumes;
  } tester;
  Writer writer;
  tester.writer = &writer;
  writer.SetObserver(&tester);
  ASSERT_EQ(writer.Create(Path("VOL.KLV"), {.volumeSize = 1500}), Status::Ok);
  for (const char* name : {"A.BIN", "B.BIN", "C.BIN"}) AddVolumeEntry(writer, name);
  EXPECT_EQ(tester.volumes,
            (std::vector<std::vector<std::string>>{{"A.BIN"}, {"B.BIN"}}));
  writer.Abandon();
}

// Commit tells, volume by volume, whether each took its name, and each
// entry's volume number leads to its volume's fate. A full volume that
// cannot take its name ends the set: the next volume would be written over
// it under the same new-copy name, its entries in no file at all.
TEST_F(BeforeCommit, CommitTellsWhatBecameOfEachVolume) {
  struct Volumes : api::Observer {
    void EntryWritten(const Entry& entry) override { volumeOf.push_back(entry.volume); }
    std::vector<int> volumeOf;
  };
  {
    Volumes observer;
    Writer writer;
    writer.SetObserver(&observer);
    ASSERT_EQ(writer.Create(Path("SET.KLV"), {.volumeSize = 1500}), Status::Ok);
    for (const char* name : {"A.BIN", "B.BIN", "C.BIN"}) AddVolumeEntry(writer, name);
    // Before the commit: the two volumes finished so far.
    ASSERT_EQ(writer.FinishedVolumes().size(), 2u);
    for (const api::VolumeFate& finished : writer.FinishedVolumes())
      EXPECT_EQ(finished.fate, Fate::Replaced) << finished.name.utf8;
    EXPECT_TRUE(EndsWith(writer.FinishedVolumes()[1].name.utf8, "SET.01A"));
    CommitInfo info;
    ASSERT_EQ(writer.Commit(&info), Status::Ok);
    EXPECT_TRUE(writer.FinishedVolumes().empty());
    EXPECT_EQ(info.fate, Fate::Replaced);
    ASSERT_EQ(info.volumes.size(), 3u);
    const char* extensions[] = {".KLV", ".01A", ".02A"};
    for (size_t n = 0; n < 3; ++n) {
      EXPECT_TRUE(EndsWith(info.volumes[n].name.utf8, std::string("SET") + extensions[n]))
          << info.volumes[n].name.utf8;
      EXPECT_EQ(info.volumes[n].fate, Fate::Replaced) << n;
      EXPECT_TRUE(info.volumes[n].keptAs.utf8.empty()) << n;
    }
    EXPECT_EQ(observer.volumeOf, (std::vector<int>{0, 1, 2}));
  }
  {
    Dir().MakeDir("APART.KLV");  // no volume can take this name
    Writer writer;
    ASSERT_EQ(writer.Create(Path("APART.KLV"), {.volumeSize = 1500}), Status::Ok);
    AddVolumeEntry(writer, "A.BIN");
    const std::string data(480, 'B');
    EXPECT_EQ(writer.AddData(data.data(), data.size(), {.storedName = "B.BIN"}),
              Status::WriteFailed);
    const std::string kept = writer.NewCopyName().utf8;
    // The failure is told apart from any other: the volume could not take
    // its name, and was kept under the new copy's.
    ASSERT_EQ(writer.FinishedVolumes().size(), 1u);
    EXPECT_EQ(writer.FinishedVolumes()[0].fate, Fate::KeptApart);
    EXPECT_EQ(writer.FinishedVolumes()[0].keptAs.utf8, kept);
    EXPECT_TRUE(EndsWith(writer.FinishedVolumes()[0].name.utf8, "APART.KLV"));
    EXPECT_EQ(writer.Commit(), Status::WriteFailed);
    EXPECT_TRUE(writer.FinishedVolumes().empty());
    Reader reader;
    ASSERT_EQ(reader.Open(kept), Status::Ok) << kept;
    EXPECT_EQ(NamesOf(reader), std::vector<std::string>{"A.BIN"});
    EXPECT_FALSE(Dir().Exists("APART.01A"));
  }

  // Without volumes, the archive is the one volume; one that holds nothing
  // is Removed there too.
  Writer writer;
  CommitInfo info;
  ASSERT_EQ(writer.Create(Path("EMPTY.KLV")), Status::Ok);
  ASSERT_EQ(writer.Commit(&info), Status::Ok);
  ASSERT_EQ(info.volumes.size(), 1u);
  EXPECT_EQ(info.volumes[0].fate, Fate::Removed);
  EXPECT_TRUE(EndsWith(info.volumes[0].name.utf8, "EMPTY.KLV"));
}

// A new set that takes the place of a longer one removes the older set's
// volumes beyond its own, and tells which, in order; one that is not all in
// place removes none.
TEST_F(BeforeCommit, CommitTellsTheOldVolumesItRemoved) {
  auto writeSet = [this](const std::vector<const char*>& names, CommitInfo& info) {
    Writer writer;
    ASSERT_EQ(writer.Create(Path("SET.KLV"), {.volumeSize = 1500}), Status::Ok);
    for (const char* name : names) AddVolumeEntry(writer, name);
    ASSERT_EQ(writer.Commit(&info), Status::Ok);
  };
  CommitInfo info;
  writeSet({"A.BIN", "B.BIN", "C.BIN", "D.BIN"}, info);
  EXPECT_TRUE(info.oldVolumesRemoved.empty());
  ASSERT_TRUE(Dir().Exists("SET.03A"));
  Dir().WriteFile("SET.05A", "not an archive, after a gap");
  writeSet({"E.BIN", "F.BIN"}, info);
  std::vector<std::string> removed;
  for (const api::DosText& name : info.oldVolumesRemoved) removed.push_back(name.utf8);
  ASSERT_EQ(removed.size(), 2u);
  EXPECT_TRUE(EndsWith(removed[0], "SET.02A")) << removed[0];
  EXPECT_TRUE(EndsWith(removed[1], "SET.03A")) << removed[1];
  EXPECT_FALSE(Dir().Exists("SET.02A"));
  EXPECT_TRUE(Dir().Exists("SET.05A"));
}

// A new set written over the set it reads takes every name of the old one,
// the last old volume read included (the writer had held it open for
// reading, and beginning a volume of that name failed as InUse).
TEST_F(BeforeCommit, ANewSetTakesTheNamesOfTheSetItRead) {
  {
    Writer writer;
    ASSERT_EQ(writer.Create(Path("SET.KLV"), {.volumeSize = 1500}), Status::Ok);
    for (const char* name : {"A.BIN", "B.BIN", "C.BIN"}) AddVolumeEntry(writer, name);
    ASSERT_EQ(writer.Commit(), Status::Ok);
  }
  Writer writer;
  ASSERT_EQ(writer.Update(Path("SET.KLV"), {.volumeSize = 1500}), Status::Ok);
  Entry entry;
  while (writer.NextOld(entry) == Status::Ok) {
  }
  for (const char* name : {"D.BIN", "E.BIN", "F.BIN"}) AddVolumeEntry(writer, name);
  CommitInfo info;
  ASSERT_EQ(writer.Commit(&info), Status::Ok);
  ASSERT_EQ(info.volumes.size(), 3u);
  Reader reader;
  ASSERT_EQ(reader.Open(Path("SET.02A")), Status::Ok);
  EXPECT_EQ(NamesOf(reader), std::vector<std::string>{"F.BIN"});
}

// Entries in old entries' places stay with the old entries, in the volume
// being written, however little room they leave; the old entries can then
// still be walked again, and only an entry added anew begins a volume.
TEST_F(BeforeCommit, AnEntryInAnOldOnesPlaceBeginsNoVolume) {
  {
    Writer writer;
    ASSERT_EQ(writer.Create(Path("SET.KLV"), {.volumeSize = 1500}), Status::Ok);
    for (const char* name : {"A.BIN", "B.BIN", "C.BIN"}) AddVolumeEntry(writer, name);
    ASSERT_EQ(writer.Commit(), Status::Ok);
  }
  Writer writer;
  ASSERT_EQ(writer.Update(Path("SET.KLV"), {.volumeSize = 1500}), Status::Ok);
  Entry entry;
  while (writer.NextOld(entry) == Status::Ok) {
    const std::string data(480, 'n');
    ASSERT_EQ(writer.AddData(data.data(), data.size(),
                             {.storedName = entry.name.utf8, .replacing = true}),
              Status::Ok);
    EXPECT_EQ(writer.Archive().volume, 0) << entry.name.utf8;
  }
  EXPECT_EQ(writer.RewindOld(), Status::Ok);
  AddVolumeEntry(writer, "D.BIN");
  EXPECT_EQ(writer.Archive().volume, 1);
  ASSERT_EQ(writer.Commit(), Status::Ok);
  Reader reader;
  ASSERT_EQ(reader.Open(Path("SET.KLV")), Status::Ok);
  EXPECT_EQ(NamesOf(reader), (std::vector<std::string>{"A.BIN", "B.BIN", "C.BIN"}));
}

// The old entries can be walked twice, the further volumes of an old set
// told again as the second walk comes to them; the first walk's choices
// stand.
TEST_F(BeforeCommit, TheOldEntriesAreWalkedAgain) {
  {
    Writer writer;
    ASSERT_EQ(writer.Create(Path("SET.KLV"), {.volumeSize = 1500}), Status::Ok);
    for (const char* name : {"A.BIN", "B.BIN", "C.BIN"}) AddVolumeEntry(writer, name);
    ASSERT_EQ(writer.Commit(), Status::Ok);
  }
  struct Opened : api::Observer {
    void VolumeOpened(const api::ArchiveInfo& volume) override { volumes.push_back(volume.volume); }
    std::vector<int> volumes;
  } opened;
  Writer writer;
  writer.SetObserver(&opened);
  ASSERT_EQ(writer.Update(Path("SET.KLV"), {.volumeSize = 1500}), Status::Ok);
  auto walk = [&writer](bool keep) {
    std::vector<std::string> names;
    Entry entry;
    while (writer.NextOld(entry) == Status::Ok) {
      names.push_back(entry.name.utf8);
      if (keep && entry.name.utf8 != "B.BIN") {
        EXPECT_EQ(writer.KeepOld(), Status::Ok);
      }
    }
    return names;
  };
  const std::vector<std::string> all{"A.BIN", "B.BIN", "C.BIN"};
  EXPECT_EQ(walk(true), all);
  EXPECT_EQ(opened.volumes, (std::vector<int>{0, 1, 2}));
  ASSERT_EQ(writer.RewindOld(), Status::Ok);
  EXPECT_EQ(walk(false), all);
  EXPECT_EQ(opened.volumes, (std::vector<int>{0, 1, 2, 1, 2}));
  ASSERT_EQ(writer.Commit(), Status::Ok);
  Reader reader;
  ASSERT_EQ(reader.Open(Path("SET.KLV")), Status::Ok);
  EXPECT_EQ(NamesOf(reader), (std::vector<std::string>{"A.BIN", "C.BIN"}));
  reader.Close();

  // Once the first volume has taken the old archive's place, there is no
  // old archive to walk again.
  ASSERT_EQ(writer.Update(Path("SET.KLV"), {.volumeSize = 1500}), Status::Ok);
  EXPECT_EQ(walk(true), (std::vector<std::string>{"A.BIN", "C.BIN"}));
  // (Kept entries take none of the volume's room: the second file added
  // begins the next volume.)
  AddVolumeEntry(writer, "D.BIN");
  EXPECT_EQ(writer.RewindOld(), Status::Ok);
  AddVolumeEntry(writer, "E.BIN");
  ASSERT_EQ(writer.Archive().volume, 1);
  EXPECT_EQ(writer.RewindOld(), Status::InvalidArgument);
  writer.Abandon();

  // No old archive: nothing to walk again; nothing begun: refused.
  ASSERT_EQ(writer.Create(Path("NEW.KLV")), Status::Ok);
  Entry entry;
  EXPECT_EQ(writer.RewindOld(), Status::Ok);
  EXPECT_EQ(writer.NextOld(entry), Status::End);
  writer.Abandon();
  EXPECT_EQ(writer.RewindOld(), Status::InvalidArgument);
}

}  // namespace
}  // namespace kelvo::api_test
