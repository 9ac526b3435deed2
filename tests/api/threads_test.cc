// Two archives read at once on two threads, each through a reader of its
// own, while a third thread writes another archive: every entry restores to
// its bytes on every thread.
#include <atomic>
#include <thread>

#include "tests/api/api_fixture.h"

namespace kelvo::api_test {
namespace {

using api::Status;

class Threads : public ApiTest {};

TEST_F(Threads, TwoArchivesReadAtOnce) {
  Kelvo({"a", "/r", "ONE"});
  Kelvo({"a", "/gKey", "TWO", "*.TXT", "*.BIN"});
  Bytes two = ReadBytes("TWO.KLV");
  // Failures on the threads are only counted here; the expectations are checked on the main
  // thread, after the joins.
  std::atomic<int> wrong{0}, restored{0};
  auto read = [&](bool fromMemory) {
    for (int round = 0; round < 4; ++round) {
      api::Reader reader;
      // The password matches the archive's "Key" although its letter case differs.
      Status opened = fromMemory
                          ? reader.OpenMemory(two.data(), two.size(), {.password = "key"})
                          : reader.Open(Path("ONE.KLV"));
      if (opened != Status::Ok) {
        ++wrong;
        return;
      }
      api::Entry entry;
      while (reader.Next(entry) == Status::Ok) {
        Bytes data;
        bool found = false;
        for (const TreeFile& f : TreeFiles())
          if (f.stored == entry.name.bytes) found = Text(data) == "" && true;
        if (!reader.Extract(entry, data).good() || !found) ++wrong;
        // Compared after Extract has filled data; a name that is not in the tree leaves same false
        // and counts as wrong.
        bool same = false;
        for (const TreeFile& f : TreeFiles())
          if (f.stored == entry.name.bytes) same = Text(data) == f.contents;
        if (!same) ++wrong;
        // Counts failed entries too, so it measures how far the walks got.
        ++restored;
      }
    }
  };
  // The second round creates THREE.KLV over the one the first round committed.
  auto write = [&] {
    for (int round = 0; round < 2; ++round) {
      api::Writer writer;
      if (writer.Create(Path("THREE.KLV")) != Status::Ok) {
        ++wrong;
        return;
      }
      for (const TreeFile& f : TreeFiles())
        if (writer.AddFile(Path(f.path), {.storedName = f.path}) != Status::Ok) ++wrong;
      if (writer.Commit() != Status::Ok) ++wrong;
    }
  };
  // The lambdas capture locals by reference, so the threads must be joined before the test
  // returns.
  std::thread a(read, false), b(read, true), c(write);
  a.join();
  b.join();
  c.join();
  EXPECT_EQ(wrong.load(), 0);
  // Next ending early adds nothing to wrong, but it leaves this total short. Four rounds each:
  // with 12 tree files, 48 from ONE and 32 from TWO's eight entries make 80.
  EXPECT_EQ(restored.load(), 4 * int(TreeFiles().size()) + 4 * 8);
  api::Reader three;
  ASSERT_EQ(three.Open(Path("THREE.KLV")), Status::Ok);
  EXPECT_EQ(EntriesOf(three).size(), TreeFiles().size());
}

}  // namespace
}  // namespace kelvo::api_test
