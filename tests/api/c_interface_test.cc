// The C interface round-trips: what a C program writes through it reads back
// through it, Good under the right password and Garbled under a wrong one,
// and is byte for byte what the C++ interface writes for the same entries;
// and its handles refuse what they cannot use.
#include "kelvo/kelvo.h"
#include "tests/api/api_fixture.h"
#include "tests/api/c_program.h"

namespace kelvo::api_test {
namespace {

using api::Status;

class CInterface : public ApiTest {};

TEST_F(CInterface, RoundTripsAndWritesAsTheCppInterface) {
  const uint32_t when = api::PackDosTime({2001, 2, 3, 4, 5, 6});
  char message[256] = "";
  ASSERT_EQ(WriteWithC(Path("C.KLV").c_str(), Path("SHORT.TXT").c_str(), when, message,
                       sizeof message), 0)
      << message;
  EXPECT_EQ(ReadWithC(Path("C.KLV").c_str(), "PASS", message, sizeof message), 0) << message;
  EXPECT_EQ(ReadWithC(Path("C.KLV").c_str(), "wrong", message, sizeof message), 2);
  EXPECT_STREQ(message, "DOCS\\HELLO.TXT: Garbled");

  api::Writer writer;
  ASSERT_EQ(writer.Create(Path("CPP.KLV"), {.password = "Pass"}), Status::Ok);
  ASSERT_EQ(writer.AddData("hello, world\r\n", 14,
                           {.storedName = "docs/hello.txt", .comment = "a greeting",
                            .dosTime = when}),
            Status::Ok);
  // The C program's second entry takes the time of its call; the C++ one
  // takes the C entry's.
  api::Reader c;
  ASSERT_EQ(c.Open(Path("C.KLV"), {.password = "pass"}), Status::Ok);
  std::vector<api::Entry> entries = EntriesOf(c);
  ASSERT_EQ(entries.size(), 3u);
  const std::string seventy =
      "0123456789012345678901234567890123456789012345678901234567890123456789";
  ASSERT_EQ(writer.AddData(seventy.data(), seventy.size(),
                           {.storedName = "SEVENTY.BIN", .attributes = 0x21,
                            .dosTime = entries[1].dosTime}),
            Status::Ok);
  ASSERT_EQ(writer.AddFile(Path("SHORT.TXT"), {.storedName = "FILE.TXT"}), Status::Ok);
  ASSERT_EQ(writer.Commit(), Status::Ok);
  EXPECT_TRUE(WithoutDate(ReadBytes("C.KLV")) == WithoutDate(ReadBytes("CPP.KLV")));
}

// A path in code page 866 opens the file whose UTF-8 name it is, as the C++
// reader's OpenCp866 does.
TEST_F(CInterface, OpensAPathInCodePage866) {
  Kelvo({"a", "\xD0\x90\xD0\xA0\xD0\xA5\xD0\x98\xD0\x92", "SHORT.TXT"});  // "АРХИВ"
  kelvo_reader* reader = nullptr;
  ASSERT_EQ(kelvo_reader_open_cp866(Path("\x80\x90\x95\x88\x82.KLV").c_str(), nullptr, &reader),
            KELVO_OK);
  kelvo_entry entry{};
  ASSERT_EQ(kelvo_reader_next(reader, &entry), KELVO_OK);
  EXPECT_EQ(std::string(entry.name, entry.name_size), "SHORT.TXT");
  EXPECT_EQ(kelvo_reader_next(reader, &entry), KELVO_END);
  kelvo_reader_close(reader);
}

// A file added by a path and a stored name in code page 866 is stored under
// that name as given.
TEST_F(CInterface, AddsAFileByAPathInCodePage866) {
  const std::string privet = "\x8F\x90\x88\x82\x85\x92.TXT";  // "ПРИВЕТ.TXT"
  kelvo_writer* writer = nullptr;
  ASSERT_EQ(kelvo_writer_create(Path("C.KLV").c_str(), nullptr, &writer), KELVO_OK);
  kelvo_add_options options{};
  options.stored_name = "\xAF.txt";  // "п.txt"
  EXPECT_EQ(kelvo_writer_add_file_cp866(writer, nullptr, &options), KELVO_INVALID_ARGUMENT);
  ASSERT_EQ(kelvo_writer_add_file_cp866(writer, Path(privet).c_str(), &options), KELVO_OK);
  ASSERT_EQ(kelvo_writer_commit(writer, nullptr), KELVO_OK);
  kelvo_writer_close(writer);
  kelvo_reader* reader = nullptr;
  ASSERT_EQ(kelvo_reader_open(Path("C.KLV").c_str(), nullptr, &reader), KELVO_OK);
  kelvo_entry entry{};
  ASSERT_EQ(kelvo_reader_next(reader, &entry), KELVO_OK);
  EXPECT_EQ(std::string(entry.name, entry.name_size), "\xAF.txt");
  EXPECT_EQ(entry.original_size,
            Dir().ReadFile("\xD0\x9F\xD0\xA0\xD0\x98\xD0\x92\xD0\x95\xD0\xA2.TXT").size());
  kelvo_reader_close(reader);
}

// A new copy read before its commit, under the writer's password, and the
// old entries walked a second time.
TEST_F(CInterface, ReadsTheNewCopyAndWalksTheOldEntriesAgain) {
  kelvo_write_options options{};
  options.password = "Pass";
  kelvo_writer* writer = nullptr;
  ASSERT_EQ(kelvo_writer_create(Path("C.KLV").c_str(), &options, &writer), KELVO_OK);
  kelvo_add_options add{};
  add.stored_name = "ONE.TXT";
  ASSERT_EQ(kelvo_writer_add_data(writer, "one", 3, &add), KELVO_OK);
  kelvo_reader* reader = nullptr;
  ASSERT_EQ(kelvo_writer_open_new_copy(writer, nullptr, &reader), KELVO_OK);
  kelvo_entry entry{};
  ASSERT_EQ(kelvo_reader_next(reader, &entry), KELVO_OK);
  kelvo_outcome outcome = KELVO_DAMAGED;
  ASSERT_EQ(kelvo_reader_test(reader, &entry, &outcome), KELVO_OK);
  EXPECT_EQ(outcome, KELVO_GOOD);
  kelvo_reader_close(reader);
  ASSERT_EQ(kelvo_writer_commit(writer, nullptr), KELVO_OK);
  kelvo_writer_close(writer);

  ASSERT_EQ(kelvo_writer_update(Path("C.KLV").c_str(), nullptr, &writer), KELVO_OK);
  for (int walk = 0; walk < 2; ++walk) {
    ASSERT_EQ(kelvo_writer_next_old(writer, &entry), KELVO_OK) << walk;
    EXPECT_EQ(std::string(entry.name, entry.name_size), "ONE.TXT");
    EXPECT_EQ(kelvo_writer_next_old(writer, &entry), KELVO_END);
    ASSERT_EQ(kelvo_writer_rewind_old(writer), KELVO_OK);
  }
  kelvo_writer_close(writer);
  reader = reinterpret_cast<kelvo_reader*>(1);
  EXPECT_EQ(kelvo_writer_open_new_copy(nullptr, nullptr, &reader), KELVO_INVALID_ARGUMENT);
  EXPECT_EQ(reader, nullptr);
  EXPECT_EQ(kelvo_writer_rewind_old(nullptr), KELVO_INVALID_ARGUMENT);
}

// Commit tells the fate of each volume: here the first could not take its
// name (a directory has it), the second did.
TEST_F(CInterface, CommitTellsTheFateOfEachVolume) {
  Dir().MakeDir("SET.01A");  // the last volume cannot take its name
  kelvo_write_options options{};
  options.has_volume_size = 1;
  options.volume_size = 1500;
  kelvo_writer* writer = nullptr;
  ASSERT_EQ(kelvo_writer_create(Path("SET.KLV").c_str(), &options, &writer), KELVO_OK);
  const std::string data(480, 'x');
  kelvo_add_options add{};
  for (const char* name : {"A.BIN", "B.BIN"}) {
    add.stored_name = name;
    ASSERT_EQ(kelvo_writer_add_data(writer, data.data(), data.size(), &add), KELVO_OK);
  }
  kelvo_fate fate = KELVO_REMOVED;
  kelvo_fate fates[3] = {KELVO_REMOVED, KELVO_REMOVED, KELVO_REMOVED};
  size_t count = 0;
  EXPECT_EQ(kelvo_writer_commit_volumes(writer, &fate, nullptr, 3, &count),
            KELVO_INVALID_ARGUMENT);
  ASSERT_EQ(kelvo_writer_commit_volumes(writer, &fate, fates, 3, &count), KELVO_OK);
  EXPECT_EQ(fate, KELVO_KEPT_APART);
  ASSERT_EQ(count, 2u);
  EXPECT_EQ(fates[0], KELVO_REPLACED);
  EXPECT_EQ(fates[1], KELVO_KEPT_APART);
  EXPECT_EQ(fates[2], KELVO_REMOVED) << "beyond the volumes written: untouched";
  kelvo_writer_close(writer);
  EXPECT_EQ(kelvo_writer_commit_volumes(nullptr, nullptr, nullptr, 0, nullptr),
            KELVO_INVALID_ARGUMENT);
}

TEST_F(CInterface, HandlesRefuseWhatTheyCannotUse) {
  kelvo_reader* reader = reinterpret_cast<kelvo_reader*>(1);
  EXPECT_EQ(kelvo_reader_open(Path("MISSING.KLV").c_str(), nullptr, &reader), KELVO_NOT_FOUND);
  EXPECT_EQ(reader, nullptr);
  EXPECT_EQ(kelvo_reader_open(nullptr, nullptr, &reader), KELVO_INVALID_ARGUMENT);
  EXPECT_EQ(kelvo_reader_open_cp866(nullptr, nullptr, &reader), KELVO_INVALID_ARGUMENT);
  EXPECT_EQ(kelvo_reader_open_cp866("", nullptr, &reader), KELVO_INVALID_ARGUMENT);
  EXPECT_EQ(reader, nullptr);
  const char garbage[] = "no archive here";
  EXPECT_EQ(kelvo_reader_open_memory(garbage, sizeof garbage, nullptr, &reader),
            KELVO_NOT_AN_ARCHIVE);
  kelvo_entry entry{};
  EXPECT_EQ(kelvo_reader_next(nullptr, &entry), KELVO_INVALID_ARGUMENT);
  kelvo_reader_close(nullptr);
  kelvo_writer* writer = nullptr;
  EXPECT_EQ(kelvo_writer_create(Path("ARC.\xE2\x88\x9A" "CA").c_str(), nullptr, &writer),
            KELVO_NAMED_AS_NEW_COPY);
  EXPECT_EQ(writer, nullptr);
  EXPECT_EQ(kelvo_writer_commit(nullptr, nullptr), KELVO_INVALID_ARGUMENT);
  kelvo_writer_close(nullptr);
  EXPECT_STREQ(kelvo_status_name(KELVO_IN_USE), "InUse");
  EXPECT_STREQ(kelvo_outcome_name(KELVO_UNSAFE_NAME), "UnsafeName");
  EXPECT_STREQ(kelvo_version(), KELVO_VERSION_STRING);
  // The C statuses are the C++ ones, number for number.
  EXPECT_EQ(int(KELVO_STOPPED), int(Status::Stopped));
  EXPECT_EQ(int(KELVO_UNSAFE_NAME), int(api::Outcome::UnsafeName));
}

}  // namespace
}  // namespace kelvo::api_test
