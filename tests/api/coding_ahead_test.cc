// Coding ahead on worker threads gives what the writer gives alone: for 2,
// 3 and 16 workers the same archive bytes (in volumes too), the same
// results and the same things heard by the observer (on the program's
// thread only) as with none, with a planned file that is missing, a large
// file coded block by block, and a plan the program leaves.
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/api/api_fixture.h"

namespace kelvo::api_test {
namespace {

using api::AddOptions;
using api::PlannedFile;
using api::Status;
using api::Writer;
namespace fs = std::filesystem;

class CodingAhead : public ApiTest {};

// Everything the writer tells, in order, and whether it was told on the
// program's own thread.
struct Log : api::Observer {
  void AddingStarted(const api::DosText& name, const api::DosText&) override {
    Note("adding " + name.utf8);
  }
  void UpdatingStarted(const api::DosText& name, const api::DosText&) override {
    Note("updating " + name.utf8);
  }
  void WorkBeganAt(uint32_t) override { Note("began"); }
  void ProgressStarted(uint32_t size) override { Note("progress " + std::to_string(size)); }
  void Progress(double fraction) override { Note("shown " + std::to_string(fraction)); }
  void EntryWritten(const api::Entry& e) override {
    Note("written " + e.name.utf8 + " " + std::to_string(e.packedSize) + " " +
         std::to_string(e.checkValue) + " in " + std::to_string(e.volume));
  }
  api::Answer VolumeFull(const api::ArchiveInfo& a) override {
    Note("full " + std::to_string(a.volume));
    return api::Answer::Yes;
  }
  void VolumeStarted(const api::ArchiveInfo& a) override {
    Note("started " + std::to_string(a.volume));
  }
  void Note(std::string event) {
    if (std::this_thread::get_id() != program) event += " (on a worker)";
    events.push_back(std::move(event));
  }
  std::thread::id program = std::this_thread::get_id();
  std::vector<std::string> events;
};

// What one way of writing gave: each call's status, what was heard, and
// every archive file written with its bytes (dates left out).
struct Written {
  std::vector<Status> statuses;
  std::vector<std::string> events;
  std::vector<std::pair<std::string, Bytes>> files;
};

struct Case {
  const char* name;
  std::optional<int32_t> volumeSize;
  bool leavePlan;  // the program adds the third planned file second
};

class CodingAheadCases : public CodingAhead, public ::testing::WithParamInterface<Case> {
 protected:
  // The tree, a missing file and a large file of varied text, planned and
  // added in order by a writer with `workers`.
  Written Write(int workers) {
    const Case& c = GetParam();
    std::vector<PlannedFile> plan;
    for (const TreeFile& f : TreeFiles()) plan.push_back({Path(f.path), f.path});
    plan.insert(plan.begin() + 2, PlannedFile{Path("MISSING.TXT"), "MISSING.TXT"});
    plan.push_back({Path("LARGE.TXT"), "LARGE.TXT"});
    std::vector<PlannedFile> order = plan;
    if (c.leavePlan) std::swap(order[1], order[2]);

    const std::string out = "out" + std::to_string(workers);
    fs::create_directories(Path(out));
    Log log;
    Writer writer;
    writer.SetObserver(&log);
    Written w;
    w.statuses.push_back(writer.Create(
        Path(out + "/ARC.KLV"), {.volumeSize = c.volumeSize, .ahead = {.workers = workers}}));
    w.statuses.push_back(writer.Plan(plan));
    for (const PlannedFile& f : order)
      w.statuses.push_back(writer.AddFile(f.path, {.storedName = f.storedName}));
    w.statuses.push_back(writer.Commit());
    w.events = log.events;
    for (const std::string& name : Dir().List(out))
      w.files.emplace_back(name, WithoutDate(ReadBytes(out + "/" + name)));
    return w;
  }
};

TEST_P(CodingAheadCases, WorkersWriteWhatTheWriterWritesAlone) {
  std::string large;
  for (int i = 0; large.size() < 700000; ++i)
    large += "line " + std::to_string(i * 7919 % 100003) + " of the large file\r\n";
  Dir().WriteFile("LARGE.TXT", large);

  const Written alone = Write(0);
  ASSERT_GE(alone.files.size(), GetParam().volumeSize ? 3u : 1u);
  // The missing file, planned third (added second when the plan is left).
  EXPECT_EQ(alone.statuses[GetParam().leavePlan ? 3 : 4], Status::NotFound);
  for (int workers : {2, 3, 16}) {
    SCOPED_TRACE(workers);
    const Written ahead = Write(workers);
    EXPECT_EQ(ahead.statuses, alone.statuses);
    EXPECT_EQ(ahead.events, alone.events);
    ASSERT_EQ(ahead.files.size(), alone.files.size());
    for (size_t i = 0; i < alone.files.size(); ++i) {
      EXPECT_EQ(ahead.files[i].first, alone.files[i].first);
      EXPECT_TRUE(ahead.files[i].second == alone.files[i].second) << alone.files[i].first;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(, CodingAheadCases,
                         ::testing::Values(Case{"OneArchive", std::nullopt, false},
                                           Case{"Volumes", 8000, false},
                                           Case{"PlanLeft", std::nullopt, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Without a writer begun nothing is planned; a path AddFile would refuse
// is refused in the plan too.
TEST_F(CodingAhead, APlanNeedsAWriterAndUsablePaths) {
  Writer writer;
  EXPECT_EQ(writer.Plan({{Path("A.TXT")}}), Status::InvalidArgument);
  ASSERT_EQ(writer.Create(Path("ARC.KLV"), {.ahead = {.workers = 3}}), Status::Ok);
  EXPECT_EQ(writer.Plan({{Path(TreeFiles()[0].path)}, {Path("B.TXT"), ".."}}),
            Status::InvalidArgument);
  EXPECT_EQ(writer.AddFile(Path(TreeFiles()[0].path)), Status::Ok);
  writer.Abandon();
}

}  // namespace
}  // namespace kelvo::api_test
