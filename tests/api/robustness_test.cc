// Archives that are cut short or have bytes changed, read from memory: the
// reader never reads outside them, and every call ends with a status (and an
// outcome) that says what it met.
#include <set>

#include "tests/api/api_fixture.h"

namespace kelvo::api_test {
namespace {

using api::Outcome;
using api::Status;

class Robustness : public ApiTest {
 protected:
  // Walks the bytes and restores every entry; gives what the walk ended
  // with.
  Status WalkAll(const Bytes& bytes, std::optional<std::string> password) {
    api::Reader reader;
    Status s = reader.OpenMemory(bytes.data(), bytes.size(), {.password = password});
    if (s != Status::Ok) return s;
    api::Entry entry;
    while ((s = reader.Next(entry)) == Status::Ok) {
      Bytes data;
      api::EntryResult r = reader.Extract(entry, data);
      EXPECT_TRUE(r.status == Status::Ok || r.status == Status::ReadFailed)
          << api::StatusName(r.status);
      if (r.status == Status::Ok && r.outcome == Outcome::Good) {
        EXPECT_EQ(data.size(), entry.originalSize);
      }
    }
    return s;
  }
};

TEST_F(Robustness, EveryCutAndChangedBytes) {
  Kelvo({"a", "/gKey", "ARC", "SHORT.TXT", "NOISE.BIN", "ENDCR.TXT", "S61.BIN"});
  const Bytes whole = ReadBytes("ARC.KLV");
  const std::set<Status> ends = {Status::End, Status::ReadFailed, Status::DamagedArchive,
                                 Status::NotAnArchive, Status::NewerVersion};
  for (size_t cut = 0; cut < whole.size(); cut += 7) {
    Bytes part(whole.begin(), whole.begin() + long(cut));
    EXPECT_TRUE(ends.count(WalkAll(part, "key"))) << "cut at " << cut;
  }
  uint32_t state = 1;
  for (int i = 0; i < 300; ++i) {
    Bytes changed = whole;
    for (int k = 0; k < 3; ++k) {
      state = state * 1103515245 + 12345;
      changed[(state >> 8) % changed.size()] ^= uint8_t(1 + (state >> 24) % 255);
    }
    Status s = WalkAll(changed, i % 2 ? std::optional<std::string>("key") : std::nullopt);
    EXPECT_TRUE(ends.count(s)) << api::StatusName(s);
  }
}

}  // namespace
}  // namespace kelvo::api_test
