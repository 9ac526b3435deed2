// Reading and writing archive files: the archive header behind an optional
// self-extractor prefix, the walk over entry headers and its errors, entry
// headers written with their trailer rewritten in place.
#include <gtest/gtest.h>
#include <unistd.h>

#include "archive/archive_header.h"
#include "archive/check.h"
#include "densed/block_check.h"
#include "archive/entry_header.h"
#include "tests/archive/archive_fixture.h"

namespace kelvo::testing {
namespace {

// Checks the reading and writing of archives against bytes laid out by ArchiveBuilder. For
// reading, Open writes the bytes to a file and calls OpenArchive, which fills header_ and leaves
// archiveFile_.handle ready; ReadEntryHeader and SkipEntryData then take turns on that handle
// until one gives something other than Ok. For writing, the tests create an archive through
// tempArchiveFile_, close it, and either compare its raw bytes or open it again. Failures are
// compared as run error numbers, with -1 for Ok.
class ArchiveFormat : public ArchiveTest {
 protected:
  // Opens the bytes as archive A.KLV, which shows nothing.
  ArchiveResult Open(const Bytes& bytes) {
    WriteHostFile("A.KLV", bytes);
    archiveFile_.name = "A.KLV";
    // Output returns the captured text, so the result of the open leaves the lambda through this
    // variable. The text must be empty for failed opens too.
    ArchiveResult result = ArchiveResult::Ok;
    EXPECT_EQ(Output([&] { result = OpenArchive(archiveFile_, header_, ArchiveAccess::Read); }), "");
    return result;
  }
  int OpenError(const Bytes& bytes) { return CodeOf(Open(bytes)); }
  // Walks every entry; gives their names, then the run error of a failure
  // as "#code".
  std::vector<std::string> Walk(const Bytes& bytes) {
    std::vector<std::string> names;
    ArchiveResult result = Open(bytes);
    EntryHeader entry;
    // A failed open skips the loop, leaving just "#code" in the list. Each header read must be
    // followed by a skip, since it stops at the entry's data and the next header lies behind that.
    while (result == ArchiveResult::Ok) {
      result = ReadEntryHeader(archiveFile_.handle, entry);
      // Leaves before the name is added, so an entry whose header fails is not listed; one whose
      // skip fails is.
      if (result != ArchiveResult::Ok) break;
      names.push_back(entry.name.str());
      result = SkipEntryData(archiveFile_.handle, entry);
    }
    // End is the regular finish and adds nothing, so a list without "#" means the walk reached the
    // end of the file cleanly.
    if (result != ArchiveResult::End) names.push_back("#" + std::to_string(CodeOf(result)));
    return names;
  }
  ArchiveHeader header_;
};

TEST_F(ArchiveFormat, HeaderErrors) {
  // The codes expected: 100 when the file ends too early, 190 for a version above 16, 191 for a
  // wrong signature. With "MZ" in front, the word at offset 18 says where the header is: 0 leads
  // back to "MZ" itself, which is no signature, and 5000 lies beyond the 48 bytes of the file.
  struct Case {
    const char* what;
    Bytes bytes;
    int code;
  } cases[] = {
      {"empty file", {}, 100},
      {"one byte", {0x37}, 100},
      {"version 15", ArchiveBuilder().Header(15).bytes(), -1},
      {"version 16", ArchiveBuilder().Header(16).bytes(), -1},
      {"version 17", ArchiveBuilder().Header(17).bytes(), 190},
      {"version 255", ArchiveBuilder().Header(255).bytes(), 190},
      {"no signature", ArchiveBuilder().Header(16, 0, 0x0337).bytes(), 191},
      {"header cut short", Bytes{0x37, 0x04, 16, 0, 1}, 100},
      {"MZ, word pointing back to 0", ArchiveBuilder().SfxPrefix(40, 0).Header().bytes(), 191},
      {"MZ, word past the end", ArchiveBuilder().SfxPrefix(40, 5000).Header().bytes(), 100},
      {"MZ cut before the word", Bytes{'M', 'Z', 0, 0}, 100},
      {"MZ, version 17 behind it", ArchiveBuilder().SfxPrefix(300).Header(17).bytes(), 190},
  };
  for (const Case& c : cases) EXPECT_EQ(OpenError(c.bytes), c.code) << c.what;
}

TEST_F(ArchiveFormat, MissingArchiveIs193) {
  archiveFile_.name = "NONE.KLV";
  for (ArchiveAccess access : {ArchiveAccess::Read, ArchiveAccess::Write})
    EXPECT_EQ(CodeOf(OpenArchive(archiveFile_, header_, access)), 193);
}

// A read-only archive is opened for reading, and its entries are walked; only
// opening it to be written fails, as a missing one does.
TEST_F(ArchiveFormat, ReadOnlyArchiveOpensOnlyForReading) {
  WriteHostFile("RO.KLV", ArchiveBuilder().Header().Stored("A.TXT", "abc").bytes());
  ASSERT_TRUE(dos::SetAttributes("RO.KLV", dos::AttrReadOnly));
  archiveFile_.name = "RO.KLV";
  // The refused open comes first, so the read below also shows that archiveFile_ can still be used
  // after it.
  EXPECT_EQ(CodeOf(OpenArchive(archiveFile_, header_, ArchiveAccess::Write)), 193);
  std::vector<std::string> names;
  ASSERT_EQ(OpenArchive(archiveFile_, header_, ArchiveAccess::Read), ArchiveResult::Ok);
  EntryHeader entry;
  while (ReadEntryHeader(archiveFile_.handle, entry) == ArchiveResult::Ok) {
    names.push_back(entry.name.str());
    ASSERT_EQ(SkipEntryData(archiveFile_.handle, entry), ArchiveResult::Ok);
  }
  EXPECT_EQ(names, std::vector<std::string>{"A.TXT"});
  // Reading it changed nothing, its attribute included.
  uint8_t attributes = 0;
  ASSERT_TRUE(dos::GetAttributes("RO.KLV", attributes));
  EXPECT_TRUE(attributes & dos::AttrReadOnly);
}

// The header says whether a stub was in front of it: a rewrite keeps the
// stub, and entries of a self-extracting archive are never unscrambled.
TEST_F(ArchiveFormat, SelfExtractorPrefixOfAnyLength) {
  // 20 is the shortest prefix that holds the whole word at offset 18, and 65535 is the largest
  // length the word can express.
  for (size_t length : {size_t(20), size_t(100), size_t(13655), size_t(65535)}) {
    auto names = Walk(ArchiveBuilder().SfxPrefix(length).Header().Stored("A.TXT", "abc").bytes());
    EXPECT_EQ(names, std::vector<std::string>{"A.TXT"}) << length;
    EXPECT_TRUE(header_.selfExtracting) << length;
  }
}

TEST_F(ArchiveFormat, PlainArchiveIsNotSelfExtracting) {
  // Set beforehand, so that the check below passes only if opening the archive clears it.
  header_.selfExtracting = true;
  Walk(ArchiveBuilder().Header().bytes());
  EXPECT_FALSE(header_.selfExtracting);
}

TEST_F(ArchiveFormat, WalkEndsExactlyAtTheEndOfTheFile) {
  using V = std::vector<std::string>;
  Bytes two = ArchiveBuilder().Header().Stored("A", "1").StoredText("B\\C", "x\r\n").bytes();
  EXPECT_EQ(Walk(ArchiveBuilder().Header().bytes()), V{});
  EXPECT_EQ(Walk(two), (V{"A", "B\\C"}));
  // Three kinds of stray tail: one byte is too short for a signature (100), two zero bytes are a
  // whole but wrong signature (192), and 37 03 is the right signature with no header behind it
  // (100).
  Bytes one = two, pair = two, sig = two;
  one.push_back(0x37);
  pair.push_back(0x00);
  pair.push_back(0x00);
  sig.push_back(0x37);
  sig.push_back(0x03);  // a signature and then nothing
  EXPECT_EQ(Walk(one), (V{"A", "B\\C", "#100"}));
  EXPECT_EQ(Walk(pair), (V{"A", "B\\C", "#192"}));
  EXPECT_EQ(Walk(sig), (V{"A", "B\\C", "#100"}));
}

TEST_F(ArchiveFormat, DamagedEntryHeaders) {
  using V = std::vector<std::string>;
  EntrySpec bad;
  bad.name = "BAD";
  // The archive header's signature, where an entry's 0x0337 belongs.
  bad.signature = 0x0437;
  EXPECT_EQ(Walk(ArchiveBuilder().Header().Stored("A", "1").Entry(bad).bytes()), (V{"A", "#192"}));
  // A negative size would walk backwards for ever.
  for (int64_t size : {int64_t(-1), int64_t(-30), int64_t(0x80000000)}) {
    // The size is written as 32 bits, and 0x80000000 is the lowest value with the sign bit set.
    // The header read itself refuses it, so not even the name is listed. The original size is held
    // to the same rule.
    EntrySpec back;
    back.name = "BACK";
    back.packedSize = size;
    EXPECT_EQ(Walk(ArchiveBuilder().Header().Entry(back).bytes()), (V{"#192"})) << size;
    EntrySpec original;
    original.name = "ORIG";
    original.originalSize = size;
    EXPECT_EQ(Walk(ArchiveBuilder().Header().Entry(original).bytes()), (V{"#192"})) << size;
  }
  // A size beyond the end of the file: the next header read is short.
  EntrySpec far;
  far.name = "FAR";
  // The largest positive 32-bit size. The skip succeeds, so FAR is listed, and the read after it
  // must give 100, not End.
  far.packedSize = 0x7FFFFFFF;
  EXPECT_EQ(Walk(ArchiveBuilder().Header().Entry(far).bytes()), (V{"FAR", "#100"}));
  // Cut inside the name and inside the fixed bytes.
  Bytes cut = ArchiveBuilder().Header().Stored("LONGNAME.TXT", "").bytes();
  // Keeps the 8-byte archive header, the signature and flags, then the name's length byte and 4 of
  // its 12 letters.
  EXPECT_EQ(Walk(Bytes(cut.begin(), cut.begin() + 8 + 3 + 5)), (V{"#100"}));
  // The entry has no data, so this cuts into the 17 fixed bytes and leaves 13 of them: the packed
  // size lacks its last byte, and the check value and method are gone.
  EXPECT_EQ(Walk(Bytes(cut.begin(), cut.end() - 4)), (V{"#100"}));
}

TEST_F(ArchiveFormat, EntryFieldsAndComment) {
  EntrySpec layout;
  // 0x80 goes along with the named flags to show that the flags byte comes back whole.
  layout.flags = FlagComment | FlagText | 0x80;
  // 255 is the most a length byte can hold; the second entry's name tests the same limit.
  layout.comment = std::string(255, 'c');
  layout.name = "DIR\\FILE.TXT";
  layout.attributes = 0x0121;
  layout.fileTime = 0x1A2570E3;
  // Contents are empty, so the size and check value given here fit no real file: reading a header
  // reports them without comparing them to the data.
  layout.originalSize = 1234;
  layout.checkValue = 0x45A1;
  layout.method = Densed;
  layout.data = Bytes(567, 0xAA);
  EntrySpec plain;
  plain.name = std::string(255, 'N');
  Open(ArchiveBuilder().Header().Entry(layout).Entry(plain).bytes());
  EntryHeader e;
  ASSERT_EQ(ReadEntryHeader(archiveFile_.handle, e), ArchiveResult::Ok);
  EXPECT_EQ(e.flags, layout.flags);
  EXPECT_EQ(e.comment.str(), layout.comment);
  EXPECT_EQ(e.name.str(), layout.name);
  EXPECT_EQ(e.attributes, 0x0121);
  EXPECT_EQ(e.fileTime, 0x1A2570E3u);
  EXPECT_EQ(e.originalSize, 1234);
  EXPECT_EQ(e.packedSize, 567);
  EXPECT_EQ(e.checkValue, 0x45A1);
  EXPECT_EQ(e.method, Densed);
  // Archive header, signature and flags, comment with its length byte, name with its length byte,
  // fixed bytes: 297, where the data begins.
  EXPECT_EQ(dos::Position(archiveFile_.handle), 8 + 3 + 256 + 13 + 17);
  ASSERT_EQ(SkipEntryData(archiveFile_.handle, e), ArchiveResult::Ok);
  ASSERT_EQ(ReadEntryHeader(archiveFile_.handle, e), ArchiveResult::Ok);
  // e still held the first entry's 255-letter comment, so the read must have cleared it.
  EXPECT_TRUE(e.comment.empty()) << "no comment byte without FlagComment";
  EXPECT_EQ(e.name.size(), 255u);
  ASSERT_EQ(SkipEntryData(archiveFile_.handle, e), ArchiveResult::Ok);
  EXPECT_EQ(ReadEntryHeader(archiveFile_.handle, e), ArchiveResult::End);
}

TEST_F(ArchiveFormat, CreateWritesTheHeaderDatedNow) {
  tempArchiveFile_.name = "NEW.KLV";
  ASSERT_EQ(CreateNewArchive(tempArchiveFile_, archiveFile_, header_, {}), ArchiveResult::Ok);
  dos::Date date = dos::GetDate();
  dos::Close(tempArchiveFile_.handle);
  // The handle was closed directly, so it is reset here; otherwise EndRun would call Close with a
  // stale one.
  tempArchiveFile_.handle = dos::NoHandle;
  Bytes b = ReadHostFile("NEW.KLV");
  ASSERT_EQ(b.size(), 8u);
  EXPECT_EQ(Bytes(b.begin(), b.begin() + 4), (Bytes{0x37, 0x04, 16, 0}));
  EXPECT_EQ(GetLong(b.data() + 4), header_.created);
  // The year is in the top 7 bits, counted from 1980: 0x1A2570E1 >> 25 is 13, for 1993.
  EXPECT_EQ(int(header_.created >> 25) + 1980, date.year);
  EXPECT_EQ(header_.name.str(), "NEW.KLV");
}

TEST_F(ArchiveFormat, WrittenEntriesMatchTheLayoutAndTrailerIsRewritten) {
  tempArchiveFile_.name = "NEW.KLV";
  ASSERT_EQ(CreateNewArchive(tempArchiveFile_, archiveFile_, header_, {}), ArchiveResult::Ok);
  dos::Handle h = tempArchiveFile_.handle;
  EntryHeader e;
  e.flags = FlagComment;
  e.comment = "";  // written by the flag alone: a length byte 0
  e.name = "SUB\\X.TXT";
  e.attributes = 0x20;
  e.fileTime = DosTime(2001, 2, 3, 4, 5, 6);
  e.originalSize = 3;
  e.packedSize = 3;
  // Stands in until the data is written; the final check value is set before RewriteEntryTrailer
  // below.
  e.checkValue = CheckStart;
  e.method = Stored;
  ASSERT_EQ(WriteEntryHeader(h, e), ArchiveResult::Ok);
  // Archive header 8, signature and flags 3, empty comment 1, name 10, then attributes, time and
  // original size 10. The trailer at 32 is therefore the packed size, check value and method.
  EXPECT_EQ(e.trailerPos, 8 + 3 + 1 + 10 + 10);
  uint8_t data[3] = {'a', 'b', 'c'};
  ASSERT_EQ(dos::Write(h, data, 3), 3);
  // The check value of "abc". s1 below leaves its own unset, so the builder computes it
  // independently and the comparison covers it.
  e.checkValue = 0x4591;
  e.packedSize = 3;
  ASSERT_EQ(RewriteEntryTrailer(h, e), ArchiveResult::Ok);
  // The rewrite goes back into the file and must return to its end, or the next entry would
  // overwrite the data.
  EXPECT_EQ(dos::Position(h), dos::Size(h));
  EntryHeader second;
  second.comment = "ignored without the flag";
  second.name = "Y";
  ASSERT_EQ(WriteEntryHeader(h, second), ArchiveResult::Ok);
  dos::Close(h);
  tempArchiveFile_.handle = dos::NoHandle;

  EntrySpec s1;
  s1.flags = FlagComment;
  s1.name = "SUB\\X.TXT";
  s1.fileTime = e.fileTime;
  s1.contents = s1.data = ToBytes("abc");
  EntrySpec s2;
  s2.name = "Y";
  // A fresh EntryHeader is expected to write zeros here, whereas EntrySpec's defaults would give
  // 0x20, a 1993 date and the check value 0x4038.
  s2.attributes = 0;
  s2.fileTime = 0;
  s2.checkValue = 0;
  Bytes expected = ArchiveBuilder().Entry(s1).Entry(s2).bytes();
  Bytes written = ReadHostFile("NEW.KLV");
  // The first 8 bytes are left out because the archive header carries the time of the run.
  EXPECT_EQ(Bytes(written.begin() + 8, written.end()), expected);
}

// A stub in front of a new archive is written as it is, and makes the
// archive a program.
TEST_F(ArchiveFormat, CreateWritesTheStubInFrontAndMakesTheArchiveRunnable) {
  tempArchiveFile_.name = "NEW.EXE";
  // The stub's word at offset 18 is 40, its own length, so the open at the end finds the header
  // right behind it.
  const Bytes stub = ArchiveBuilder().SfxPrefix(40).bytes();
  ASSERT_EQ(CreateNewArchive(tempArchiveFile_, archiveFile_, header_, stub), ArchiveResult::Ok);
  dos::Close(tempArchiveFile_.handle);
  tempArchiveFile_.handle = dos::NoHandle;
  Bytes b = ReadHostFile("NEW.EXE");
  ASSERT_EQ(b.size(), stub.size() + 8);
  EXPECT_EQ(Bytes(b.begin(), b.begin() + stub.size()), stub);
  // access gives 0 when the process may execute the file.
  EXPECT_EQ(access("NEW.EXE", X_OK), 0);
  archiveFile_.name = "NEW.EXE";
  EXPECT_EQ(OpenArchive(archiveFile_, header_, ArchiveAccess::Read), ArchiveResult::Ok);
  EXPECT_TRUE(header_.selfExtracting);
}

}  // namespace
}  // namespace kelvo::testing
