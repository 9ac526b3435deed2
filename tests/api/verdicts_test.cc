// What a test or restore tells besides its outcome, as a program that shows
// the kelvo programs' own verdicts needs it: whether the check value agrees
// (also for a damaged entry), a bad code-length code told apart from other
// damage, the key given in place of a password, the moment the work on an
// entry began, and the entry Next gave last decoded without its header
// being read again.
#include <time.h>

#include <chrono>
#include <thread>

#include "kelvo/kelvo.h"
#include "tests/api/api_fixture.h"
#include "tests/archive/archive_builder.h"

namespace kelvo::api_test {
namespace {

using api::Entry;
using api::EntryResult;
using api::Outcome;
using api::Reader;
using api::Status;
using testing::ArchiveBuilder;
using testing::EntrySpec;

class Verdicts : public ApiTest {};

// A Densed entry whose one block claims more code than the entry holds.
EntrySpec ShortDensed(const std::string& name) {
  EntrySpec noise;
  noise.name = name;
  noise.method = 2;
  noise.contents = testing::ToBytes(std::string(500, 'n'));
  noise.data = testing::ToBytes(std::string("\xFF\x7F", 2) + std::string(32, '\x55'));
  return noise;
}

TEST_F(Verdicts, TheCheckValueAgreesOrNotWhateverTheOutcome) {
  EntrySpec badCheck;
  badCheck.name = "BADCHECK.TXT";
  badCheck.checkValue = 0x1234;
  badCheck.contents = badCheck.data = testing::ToBytes("plain");
  // The archive ends inside this Stored entry's first piece, which is then
  // not summed, and its check value is that of no bytes at all: damaged,
  // yet the check agrees.
  EntrySpec cut;
  cut.name = "CUT.TXT";
  cut.contents = cut.data = testing::ToBytes("the part that is there");
  cut.packedSize = 100;
  cut.checkValue = testing::ReferenceCheck(Bytes{});
  EntrySpec cutOther = cut;
  cutOther.checkValue = testing::ReferenceCheck(cut.contents);
  struct Case {
    const char* what;
    std::vector<EntrySpec> entries;
    const char* password;
    Outcome outcome;
    bool checkAgrees;
  } cases[] = {
      {"whole", {}, nullptr, Outcome::Good, true},
      {"check fails", {badCheck}, nullptr, Outcome::CheckFailed, false},
      {"cut short, check agrees", {cut}, nullptr, Outcome::Damaged, true},
      {"cut short, check differs", {cutOther}, nullptr, Outcome::Damaged, false},
      {"cannot be decoded", {ShortDensed("NOISE.DEN")}, nullptr, Outcome::Damaged, false},
      {"scrambled, right password", {}, "key", Outcome::Good, true},
      {"scrambled, no password", {}, "", Outcome::Garbled, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ArchiveBuilder builder;
    builder.Header();
    if (c.entries.empty()) {
      builder.Stored("ONE.TXT", "the contents",
                     c.password ? testing::ReferenceKey("KEY") : uint16_t(0));
    }
    for (const EntrySpec& e : c.entries) builder.Entry(e);
    const Bytes& bytes = builder.bytes();
    Reader reader;
    api::ReadOptions options;
    if (c.password && *c.password) options.password = c.password;
    ASSERT_EQ(reader.OpenMemory(bytes.data(), bytes.size(), options), Status::Ok);
    Entry entry;
    ASSERT_EQ(reader.Next(entry), Status::Ok);
    Bytes data;
    for (const EntryResult& r : {reader.Test(entry), reader.Extract(entry, data)}) {
      ASSERT_EQ(r.status, Status::Ok);
      EXPECT_EQ(r.outcome, c.outcome) << api::OutcomeName(r.outcome);
      EXPECT_EQ(r.checkAgrees, c.checkAgrees);
      EXPECT_FALSE(r.badCodeLengthCode);
    }
  }
}

// A bad code-length code is damage the reader goes on after, told apart
// from damage of any other kind, whether the entry is tested or restored
// (to memory or to a file, which it never becomes), and in the C
// interface too.
TEST_F(Verdicts, ABadCodeLengthCodeIsToldApart) {
  ArchiveBuilder builder;
  builder.Header()
      .Entry(testing::BadCodeLengthsEntry("BAD.BIN"))
      .Entry(ShortDensed("NOISE.DEN"))
      .Stored("AFTER.TXT", "after");
  const Bytes& bytes = builder.bytes();
  Reader reader;
  ASSERT_EQ(reader.OpenMemory(bytes.data(), bytes.size()), Status::Ok);
  std::vector<Entry> entries = EntriesOf(reader);
  ASSERT_EQ(entries.size(), 3u);
  struct Expected {
    Outcome outcome;
    bool badCodeLengthCode;
  } expected[] = {{Outcome::Damaged, true}, {Outcome::Damaged, false}, {Outcome::Good, false}};
  Dir().MakeDir("OUT");
  for (size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(entries[i].name.utf8);
    Bytes data;
    for (const EntryResult& r : {reader.Test(entries[i]), reader.Extract(entries[i], data),
                                 reader.ExtractUnder(entries[i], Path("OUT"))}) {
      ASSERT_EQ(r.status, Status::Ok);
      EXPECT_EQ(r.outcome, expected[i].outcome);
      EXPECT_EQ(r.badCodeLengthCode, expected[i].badCodeLengthCode);
    }
  }
  EXPECT_EQ(Dir().List("OUT"), std::vector<std::string>{"AFTER.TXT"});

  kelvo_reader* c = nullptr;
  ASSERT_EQ(kelvo_reader_open_memory(bytes.data(), bytes.size(), nullptr, &c), KELVO_OK);
  int agrees = -1, badCode = -1;
  EXPECT_EQ(kelvo_reader_last_details(c, &agrees, &badCode), KELVO_INVALID_ARGUMENT)
      << "nothing tested yet";
  kelvo_entry entry;
  for (size_t i = 0; i < entries.size(); ++i) {
    ASSERT_EQ(kelvo_reader_next(c, &entry), KELVO_OK);
    kelvo_outcome outcome;
    ASSERT_EQ(kelvo_reader_test(c, &entry, &outcome), KELVO_OK);
    ASSERT_EQ(kelvo_reader_last_details(c, &agrees, &badCode), KELVO_OK);
    EXPECT_EQ(badCode, int(expected[i].badCodeLengthCode)) << entry.name;
    EXPECT_EQ(agrees, int(outcome == KELVO_GOOD)) << entry.name;
  }
  kelvo_reader_close(c);
}

// The key itself, as a program derives it from its own password word,
// reads the entries scrambled under it; it takes the place of a password.
TEST_F(Verdicts, AKeyInPlaceOfAPassword) {
  Kelvo({"a", "/gSecret", "GAR", "SHORT.TXT"});
  EXPECT_EQ(api::KeyOfPassword("secret"), testing::ReferenceKey("SECRET"));
  EXPECT_EQ(api::KeyOfPassword("\xE2\x82\xAC"), std::nullopt) << "a euro sign has no form";
  struct Case {
    const char* what;
    api::ReadOptions options;
    Outcome outcome;
  } cases[] = {
      {"the key of the password", {.key = testing::ReferenceKey("SECRET")}, Outcome::Good},
      {"the key over a wrong password",
       {.password = "public", .key = api::KeyOfPassword("Secret")}, Outcome::Good},
      {"no key over the right password", {.password = "secret", .key = 0}, Outcome::Garbled},
      {"another key", {.key = testing::ReferenceKey("PUBLIC")}, Outcome::Garbled},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reader reader;
    ASSERT_EQ(reader.Open(Path("GAR.KLV"), c.options), Status::Ok);
    Entry entry;
    ASSERT_EQ(reader.Next(entry), Status::Ok);
    ASSERT_TRUE(entry.garbled);
    Bytes data;
    EntryResult r = reader.Extract(entry, data);
    ASSERT_EQ(r.status, Status::Ok);
    EXPECT_EQ(r.outcome, c.outcome);
    if (c.outcome == Outcome::Good) {
      EXPECT_EQ(Text(data), Dir().ReadFile("SHORT.TXT"));
    }
  }
}

// The moment each test began reaches the observer after the entry's start
// and before its progress, on the clock the programs time entries by.
TEST_F(Verdicts, TheObserverHearsWhenTheWorkBegan) {
  Kelvo({"a", "ARC", "BIG.TXT", "SHORT.TXT"});
  struct Log : api::Observer {
    void ReadingStarted(const Entry&) override { events.push_back("start"); }
    void WorkBeganAt(uint32_t clockMs) override {
      events.push_back("began");
      began.push_back(clockMs);
      now.push_back(MsOfDayNow());
    }
    void ProgressStarted(uint32_t) override { events.push_back("progress"); }
    void EntryRead(const Entry&, Outcome) override { events.push_back("end"); }
    std::vector<std::string> events;
    std::vector<uint32_t> began, now;
  } log;
  Reader reader;
  reader.SetObserver(&log);
  ASSERT_EQ(reader.Open(Path("ARC.KLV")), Status::Ok);
  std::vector<Entry> entries = EntriesOf(reader);
  ASSERT_EQ(entries.size(), 2u);
  reader.Test(entries[0]);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  reader.Test(entries[1]);
  EXPECT_EQ(log.events, (std::vector<std::string>{"start", "began", "progress", "end", "start",
                                                   "began", "progress", "end"}));
  ASSERT_EQ(log.began.size(), 2u);
  for (size_t i = 0; i < 2; ++i) EXPECT_LT(Apart(log.began[i], log.now[i]), 2000);
  EXPECT_GE(Apart(log.began[0], log.began[1]), 250);
}

// The entry Next gave last is decoded from the header Next read: its header
// changed behind the reader's back afterwards does not matter. Any other
// entry is found again by its header, which must still be there.
TEST_F(Verdicts, TheEntryJustFoundIsNotReadAgain) {
  ArchiveBuilder builder;
  builder.Header().Stored("A.TXT", "first entry").Stored("B.TXT", "second entry");
  Bytes bytes = builder.bytes();
  Reader reader;
  ASSERT_EQ(reader.OpenMemory(bytes.data(), bytes.size()), Status::Ok);
  Entry a, b;
  ASSERT_EQ(reader.Next(a), Status::Ok);
  bytes[a.headerOffset] ^= 0xFF;  // its signature
  Bytes data;
  EXPECT_TRUE(reader.Extract(a, data).good());
  EXPECT_EQ(Text(data), "first entry");
  EXPECT_TRUE(reader.Test(a).good()) << "again";
  ASSERT_EQ(reader.Next(b), Status::Ok);
  EXPECT_TRUE(reader.Test(b).good());
  EXPECT_NE(reader.Test(a).status, Status::Ok) << "found again, without its signature";
}

}  // namespace
}  // namespace kelvo::api_test
