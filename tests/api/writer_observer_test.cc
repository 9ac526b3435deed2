// What a writer tells its observer of each entry: whether it is added or
// takes an old entry's place, and the moment the work on it began, after any
// question about the volume it goes into.
#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/api/api_fixture.h"

namespace kelvo::api_test {
namespace {

using api::AddOptions;
using api::Entry;
using api::Status;
using api::Writer;
namespace fs = std::filesystem;

class WriterObserver : public ApiTest {};

// Everything the writer tells of an entry, in order.
struct Log : api::Observer {
  void AddingStarted(const api::DosText& name, const api::DosText&) override {
    events.push_back("adding " + name.utf8);
  }
  void UpdatingStarted(const api::DosText& name, const api::DosText&) override {
    events.push_back("updating " + name.utf8);
  }
  void WorkBeganAt(uint32_t clockMs) override {
    events.push_back("began");
    began.push_back(clockMs);
  }
  void ProgressStarted(uint32_t) override { events.push_back("progress"); }
  void EntryWritten(const Entry&) override { events.push_back("written"); }
  api::Answer VolumeFull(const api::ArchiveInfo&) override {
    events.push_back("full");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    answered = MsOfDayNow();
    return api::Answer::No;
  }
  std::vector<std::string> events;
  std::vector<uint32_t> began;
  uint32_t answered = 0;
};

// The freshen of an archive through the library: SHORT.TXT coded anew in
// its entry's place, BIG.TXT kept, NEW.TXT added.
void Freshen(Writer& writer, const std::string& archive, const std::string& shortTxt) {
  ASSERT_EQ(writer.Update(archive), Status::Ok);
  Entry old;
  while (writer.NextOld(old) == Status::Ok) {
    if (old.name.utf8 == "SHORT.TXT") {
      ASSERT_EQ(writer.AddFile(shortTxt, {.storedName = old.name.utf8, .replacing = true}),
                Status::Ok);
    } else {
      ASSERT_EQ(writer.KeepOld(), Status::Ok);
    }
  }
  ASSERT_EQ(writer.AddData("new", 3, {.storedName = "NEW.TXT"}), Status::Ok);
  ASSERT_EQ(writer.Commit(), Status::Ok);
}

// An entry in an old entry's place is heard of as updated, one added as
// added, each with the moment its work began, before its progress; an
// observer that does not tell the two apart hears both as added.
TEST_F(WriterObserver, AnEntryInAnOldOnesPlaceIsUpdated) {
  Kelvo({"a", "ARC", "SHORT.TXT", "BIG.TXT"});
  fs::copy_file(Path("ARC.KLV"), Path("API.KLV"));
  Log log;
  Writer writer;
  writer.SetObserver(&log);
  const uint32_t before = MsOfDayNow();
  Freshen(writer, Path("ARC.KLV"), Path("SHORT.TXT"));
  EXPECT_EQ(log.events,
            (std::vector<std::string>{"updating SHORT.TXT", "began", "progress", "written",
                                      "adding NEW.TXT", "began", "progress", "written"}));
  for (uint32_t began : log.began) EXPECT_LT(Apart(before, began), 2000);

  struct AddingOnly : api::Observer {
    void AddingStarted(const api::DosText& name, const api::DosText&) override {
      names.push_back(name.utf8);
    }
    std::vector<std::string> names;
  } addingOnly;
  writer.SetObserver(&addingOnly);
  Freshen(writer, Path("API.KLV"), Path("SHORT.TXT"));
  EXPECT_EQ(addingOnly.names, (std::vector<std::string>{"SHORT.TXT", "NEW.TXT"}));
}

// The work on an entry begins once the volume question is answered, not
// when the add call came: a user's time to answer is not the entry's.
TEST_F(WriterObserver, TheWorkBeginsAfterTheVolumeQuestion) {
  Log log;
  Writer writer;
  writer.SetObserver(&log);
  ASSERT_EQ(writer.Create(Path("VOL.KLV"), {.volumeSize = 1500}), Status::Ok);
  // With the 1000 bytes beside it the first fits 1500; the second does not
  // fit what the first leaves.
  const std::string data(480, 'x');
  ASSERT_EQ(writer.AddData(data.data(), data.size(), {.storedName = "A.BIN"}), Status::Ok);
  ASSERT_EQ(writer.AddData(data.data(), data.size(), {.storedName = "B.BIN"}), Status::Ok);
  writer.Abandon();
  EXPECT_EQ(log.events, (std::vector<std::string>{"adding A.BIN", "began", "progress", "written",
                                                  "full", "adding B.BIN", "began", "progress",
                                                  "written"}));
  ASSERT_EQ(log.began.size(), 2u);
  EXPECT_LT(Apart(log.answered, log.began[1]), 150) << "the 300 ms of the question left out";
}

}  // namespace
}  // namespace kelvo::api_test
