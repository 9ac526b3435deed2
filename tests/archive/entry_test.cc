// Entries through files: AddFile with both methods against the vectors,
// round trips, CopyEntry, and ExtractEntry's verdicts for good, bad,
// scrambled, damaged, unknown and unsafe entries.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "archive/archive_header.h"
#include "archive/check.h"
#include "densed/block_check.h"
#include "archive/entry_header.h"
#include "archive/entry_reader.h"
#include "archive/entry_writer.h"
#include "archive/file_streams.h"
#include "archive/safe_name.h"
#include "tests/archive/archive_fixture.h"

namespace kelvo::testing {
namespace {

// Reads a file of the vectors directory below KELVO_TEST_DATA, which the build defines as a path.
Bytes DataFile(const std::string& name) {
  return ReadHostFile(std::string(KELVO_TEST_DATA) + "/vectors/" + name);
}

// The same n and seed give the same bytes in every run, since the standard fixes the output of
// mt19937. The tests that count on data that cannot be packed depend on this.
Bytes Random(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (auto& c : b) c = uint8_t(rng());
  return b;
}

// Cuts the text to exactly n bytes, wherever in a line that falls. If the cut lands between CR and
// LF, the last CR becomes a full stop, because a file ending in CR is not stored as text. n must
// be at least 1, as back() needs a character.
Bytes CrLfText(size_t n) {
  std::string s;
  for (int line = 0; s.size() < n; ++line) s += "line " + std::to_string(line * 7919 % 1000) + " of text\r\n";
  s.resize(n);
  if (s.back() == '\r') s.back() = '.';
  return ToBytes(s);
}

// The verdict part of each entry line: from "CRC", "File damaged" or
// "Skipped." to the end of the line.
std::vector<std::string> Verdicts(const std::string& output) {
  std::vector<std::string> out;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    // npos is the largest size_t, so min() keeps the earliest mark found, and npos if there is
    // none. On a line with "File damaged or garbled.CRC Error !" the verdict therefore starts at
    // "File damaged", not at "CRC".
    size_t at = std::string::npos;
    for (const char* mark : {"CRC ", "File damaged", "Skipped."}) at = std::min(at, line.find(mark));
    if (at != std::string::npos) out.push_back(line.substr(at));
  }
  return out;
}

// Tests set key_ and options_ first and then call Add or ExtractAll, which pass the current values
// on to the writer or reader. A key_ of 0 means that entries are not scrambled.
class Entries : public ArchiveTest {
 protected:
  void SetUp() override {
    ArchiveTest::SetUp();
  }
  // How the run's entries are written: its encoder, its key, the display.
  EntryWriting Writing() { return EntryWriting{Encoder(), key_, display_}; }
  // Adds the host file `path` to the open new archive, its line headed by
  // verb; gives the line.
  std::string AddTo(const std::string& path, EntryHeader& entry, const char* verb = "Adding: ") {
    // The verb is set before AddFile runs because it heads the line that call shows. A result
    // other than Ok is recorded as a test failure, and the text captured so far is still returned.
    display_.SetVerb(verb);
    return Output(
        [&] { EXPECT_EQ(AddFile(tempArchiveFile_.handle, path, entry, Writing()), ArchiveResult::Ok); });
  }
  // Leaves the new archive open in tempArchiveFile_ with its 8-byte header written, ready for
  // AddTo. ASSERT_EQ returns from this function only, so after a failure the caller still runs on.
  void CreateNew() {
    tempArchiveFile_.name = "NEW.KLV";
    ArchiveHeader header;
    ASSERT_EQ(CreateNewArchive(tempArchiveFile_, archiveFile_, header, {}), ArchiveResult::Ok);
  }

  // What one call of Add produced: the header as AddFile filled it in, next to the bytes read back
  // from the closed archive, so that the two can be compared.
  struct Added {
    EntryHeader entry;
    std::string line;
    Bytes archive;  // the whole new archive
    Bytes data;     // the entry's data bytes
  };
  // Adds the host file `path` (written with contents) to a new NEW.KLV.
  Added Add(const std::string& path, const Bytes& contents) {
    WriteHostFile(path, contents);
    Added a;
    CreateNew();
    a.line = AddTo(path, a.entry);
    tempArchiveFile_.Close();
    a.archive = ReadHostFile("NEW.KLV");
    // The entry's data are the last packedSize bytes of the file. This holds because the archive
    // has just this one entry and nothing has been written after it.
    a.data.assign(a.archive.end() - a.entry.packedSize, a.archive.end());
    return a;
  }
  // Extracts (or tests) every entry of the archive bytes, written as A.KLV.
  std::string ExtractAll(const Bytes& archive) {
    WriteHostFile("A.KLV", archive);
    archiveFile_.name = "A.KLV";
    // A failure ends the output with "#" and the code of its run error.
    display_.SetVerb(options_.testMode ? "Testing: " : "Extracting: ");
    // The key and the test mode are taken here once for the whole archive, so a test must set them
    // before it calls ExtractAll.
    const EntryReading reading{Decoder(), key_, options_.testMode, scratch_, display_};
    std::string out = Output([&] {
      ArchiveHeader header;
      // The result of opening starts the loop: if the archive cannot be opened, no header is read
      // and the failure goes straight to the "#" at the end.
      ArchiveResult result = OpenArchive(archiveFile_, header, ArchiveAccess::Read);
      EntryHeader entry;
      while (result == ArchiveResult::Ok) {
        result = ReadEntryHeader(archiveFile_.handle, entry);
        if (result != ArchiveResult::Ok) break;
        int64_t start = dos::Position(archiveFile_.handle);
        result = ExtractEntry(archiveFile_.handle, entry, reading).result;
        if (result == ArchiveResult::Ok) {
          // Whatever the verdict, an entry that returns Ok must leave the archive right behind its
          // data, since the next header is read from there. This covers skipped and damaged
          // entries as well.
          EXPECT_EQ(dos::Position(archiveFile_.handle), start + entry.packedSize)
              << entry.name.str();
        }
      }
      // The loop ends only on a result other than Ok. End is the regular finish and adds nothing;
      // a read failure, for example, adds "#100".
      if (result != ArchiveResult::End) dos::WriteOut("#" + std::to_string(CodeOf(result)));
    });
    archiveFile_.Close();
    return out;
  }
  static bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }
  // A scratch file anywhere below the working directory.
  static bool ScratchLeft() {
    // Looks for a part of the file name, so a scratch file is found in any directory and with any
    // extension.
    for (const auto& e : std::filesystem::recursive_directory_iterator("."))
      if (e.path().filename().string().find("VERDAN") != std::string::npos) return true;
    return false;
  }
};

// ---- the entry writer ----------------------------------------------------

TEST_F(Entries, AddingMatchesTheVectors) {
  std::ifstream tsv(std::string(KELVO_TEST_DATA) + "/vectors/vectors.tsv");
  std::string row;
  std::getline(tsv, row);  // titles
  int rows = 0;
  while (std::getline(tsv, row)) {
    std::istringstream f(row);
    std::string name, password, flags, method, original, packed, check, sha;
    // The name and the password are read up to their tabs because the password may be empty; >>
    // would skip the empty column and take the flags for the password. The columns after it are
    // never empty, so >> serves for them.
    std::getline(f, name, '\t');
    std::getline(f, password, '\t');
    f >> flags >> method >> original >> packed >> check;
    SCOPED_TRACE(name + " " + password);
    EndRun();
    // An unscrambled row needs key 0 set directly: PasswordKey of an empty password gives 1, and
    // the entry would be garbled with it.
    key_ = password.empty() ? 0 : PasswordKey(password.data(), uint8_t(password.size()));
    Added a = Add(name, DataFile(name));
    // Flags and check value are hexadecimal in the table, the method and the sizes decimal.
    EXPECT_EQ(a.entry.flags, std::stoi(flags, nullptr, 16));
    EXPECT_EQ(a.entry.method, std::stoi(method));
    EXPECT_EQ(a.entry.originalSize, std::stoi(original));
    EXPECT_EQ(a.entry.packedSize, std::stoi(packed));
    EXPECT_EQ(a.entry.checkValue, std::stoi(check, nullptr, 16));
    // Each source has its expected data in a file of its own: NAME.den without a password,
    // NAME.G.den with one.
    EXPECT_EQ(a.data, DataFile(name + (password.empty() ? ".den" : ".G.den")));
    ++rows;
  }
  // If the table cannot be opened, the loop never runs; without this line the test would then pass
  // having compared nothing.
  EXPECT_GT(rows, 0);
}

TEST_F(Entries, EmptyFile) {
  Added a = Add("EMPTY.TXT", {});
  EXPECT_EQ(a.entry.packedSize, 0);
  EXPECT_EQ(a.entry.method, Stored);
  // No byte enters the sum, so it keeps its start value.
  EXPECT_EQ(a.entry.checkValue, CheckStart);
  EXPECT_EQ(a.entry.flags, 0);
  // With an original size of 0 there is no ratio to divide out, and the line shows 0%.
  EXPECT_TRUE(a.line.ends_with("   0%  \n")) << a.line;
  // 8 bytes of archive header, 21 fixed bytes of entry header and the 9 characters of EMPTY.TXT
  // make 38; no data follow.
  EXPECT_EQ(a.archive.size(), 8u + 21 + 9);
}

// Sixty equal bytes would pack well, so their being stored shows that the size alone decides: up
// to 60 bytes an entry is stored, from 61 on it is densed.
TEST_F(Entries, MethodThresholdAndRatioText) {
  Added sixty = Add("SIXTY.BIN", Bytes(60, 'x'));
  EXPECT_EQ(sixty.entry.method, Stored);
  EXPECT_EQ(sixty.entry.packedSize, 60);
  EXPECT_TRUE(sixty.line.ends_with(" 100%  \n")) << sixty.line;
  Added sixtyOne = Add("SIXTY1.BIN", Bytes(61, 'x'));
  EXPECT_EQ(sixtyOne.entry.method, Densed);
  EXPECT_LT(sixtyOne.entry.packedSize, 61);
  char ratio[16];
  // Below 100% the ratio has one decimal: a packed size of 12, for instance, would read 12 * 100 /
  // 61 = 19.7%. From 100% on it is shown without decimals.
  std::snprintf(ratio, sizeof ratio, "%4.1f%%  \n", sixtyOne.entry.packedSize * 100.0 / 61);
  EXPECT_TRUE(sixtyOne.line.ends_with(ratio)) << sixtyOne.line;
  // Random bytes do not pack, and the entry comes out longer than its source. It is kept that way;
  // the writer does not go back to storing it.
  Added grown = Add("RAND.BIN", Random(300, 1));
  EXPECT_GT(grown.entry.packedSize, 300);
  EXPECT_TRUE(grown.line.ends_with(" 101%  \n")) << grown.line;
}

// Dropping the CR leaves 2 of 3 bytes, hence 66.7%. The original size and the check value still
// count the CR, as they describe the file to be restored. In the second file the last CR has no LF
// behind it and could not be put back from the LFs, so that file keeps all its bytes and gets no
// text flag.
TEST_F(Entries, StoredTextLosesItsCrsUnlessItEndsInCr) {
  Added a = Add("A3.TXT", ToBytes("a\r\n"));
  EXPECT_EQ(a.entry.flags, FlagText);
  EXPECT_EQ(a.entry.originalSize, 3);
  EXPECT_EQ(a.data, ToBytes("a\n"));
  EXPECT_EQ(a.entry.checkValue, ReferenceCheck(ToBytes("a\r\n")));
  EXPECT_TRUE(a.line.ends_with("66.7%  \n")) << a.line;
  Added cr = Add("ENDCR.TXT", ToBytes("a\r\nb\r"));
  EXPECT_EQ(cr.entry.flags, 0);
  EXPECT_EQ(cr.data, ToBytes("a\r\nb\r"));
}

TEST_F(Entries, StoredNameDropsTheDriveAndKeepsTheDirectory) {
  mkdir("SUB", 0755);
  Added a = Add("SUB/F.TXT", ToBytes("abc"));
  EXPECT_EQ(a.entry.name.str(), "SUB/F.TXT");
  WriteHostFile("G.TXT", ToBytes("abc"));
  EntryHeader e;
  CreateNew();
  AddTo("C:G.TXT", e);
  EXPECT_EQ(e.name.str(), "G.TXT");
  std::string full = dos::CurrentDir() + "\\G.TXT";
  AddTo(full, e, "Updating: ");
  // substr(3) takes off the drive letter, the colon and the first backslash: C:\WORK\G.TXT is
  // stored as WORK\G.TXT, a name relative to the directory of extraction.
  EXPECT_EQ(e.name.str(), full.substr(3));
}

TEST_F(Entries, GarbledOnlyWithAKey) {
  Added plain = Add("A.TXT", ToBytes("abc"));
  EXPECT_EQ(plain.entry.flags & FlagGarbled, 0);
  key_ = 0x1234;
  // Four bytes are two whole words, so every byte is garbled; of three bytes the odd last one
  // would stay plain.
  Added garbled = Add("A.TXT", ToBytes("abcd"));
  EXPECT_EQ(garbled.entry.flags & FlagGarbled, FlagGarbled);
  Bytes expected = ToBytes("abcd");
  ReferenceGarble(expected.data(), 4, 0x1234);
  EXPECT_EQ(garbled.data, expected);
  // The check value is taken over the plain bytes, before garbling. That is how a reader with a
  // wrong key notices it: the bytes it restores do not give this value.
  EXPECT_EQ(garbled.entry.checkValue, ReferenceCheck(ToBytes("abcd")));
}

TEST_F(Entries, CommentAskedUntilAnEmptyAnswer) {
  // One line is read for each added file. The first loses its line end, CR included, and becomes a
  // comment of 13 characters. The empty second line gives B.TXT no comment and switches the asking
  // off, so the third line stays unread.
  WriteHostFile("ANSWERS", ToBytes("first comment\r\n\nnever asked\n"));
  // The answers come from handle 0. The real standard input is kept in a duplicate and put back
  // after the last Add, so that later tests in this process find it again.
  int saved = dup(0);
  int in = open("ANSWERS", O_RDONLY);
  dup2(in, 0);
  close(in);
  options_.comment = true;
  Added a = Add("A.TXT", ToBytes("abc"));
  Added b = Add("B.TXT", ToBytes(""));
  Added c = Add("C.TXT", ToBytes("xyz"));
  dup2(saved, 0);
  close(saved);
  EXPECT_EQ(a.entry.flags, FlagComment);
  EXPECT_EQ(a.entry.comment.str(), "first comment");
  EXPECT_NE(a.line.find("Comment:    "), std::string::npos);
  EXPECT_EQ(b.entry.flags, 0);
  EXPECT_FALSE(options_.comment);
  EXPECT_EQ(c.line.find("Comment:"), std::string::npos);
  EXPECT_TRUE(c.entry.comment.empty());
  // The comment is in the header, before the name.
  EXPECT_EQ(Bytes(a.archive.begin() + 11, a.archive.begin() + 25), ToBytes("\x0D" "first comment"));
}

// 255 characters are the most the comment's length byte can count. Of the 300 in the second answer
// the last 45 are dropped; they must not turn up as the answer to a later question.
TEST_F(Entries, CommentOfTwoHundredFiftyFiveIsWholeALongerOneCut) {
  const std::string exact(255, 'c');
  WriteHostFile("ANSWERS", ToBytes(exact + "\n" + std::string(300, 'd') + "\n"));
  int saved = dup(0);
  int in = open("ANSWERS", O_RDONLY);
  dup2(in, 0);
  close(in);
  options_.comment = true;
  Added a = Add("A.TXT", ToBytes("abc"));
  Added b = Add("B.TXT", ToBytes("xyz"));
  dup2(saved, 0);
  close(saved);
  EXPECT_EQ(a.entry.comment.str(), exact);
  EXPECT_EQ(b.entry.comment.str(), std::string(255, 'd'));
  EXPECT_EQ(b.entry.flags, FlagComment);
  // No empty answer has ended the asking here, so it is switched off by hand.
  options_.comment = false;
}

TEST_F(Entries, DeepNameIsStoredWithoutDriveAndShownShortened) {
  // Each directory is listed after its parent, because mkdir creates one level only.
  for (const char* dir : {"WORK", "WORK/SRC", "WORK/SRC/OLD", "WORK/SRC/OLD/DEEP"}) mkdir(dir, 0755);
  WriteHostFile("WORK/SRC/OLD/DEEP/FILE.TXT", ToBytes("deep"));
  EntryHeader e;
  CreateNew();
  std::string line = AddTo("C:WORK\\SRC\\OLD\\DEEP\\FILE.TXT", e);
  // Only the display is shortened; the header holds every directory of the path, or extraction
  // could not rebuild it.
  EXPECT_EQ(e.name.str(), "WORK\\SRC\\OLD\\DEEP\\FILE.TXT");
  EXPECT_NE(line.find("Adding: WORK\\...\\FILE.TXT "), std::string::npos) << line;
}

TEST_F(Entries, CopyEntryCopiesHeaderAndDataInPieces) {
  // 65504 is two blocks of 32752 bytes. The sizes cover no data, a single byte, exactly that
  // amount, one byte more, and 140000, which is twice 65504 and 8992 bytes.
  for (size_t size : {size_t(0), size_t(1), size_t(65504), size_t(65505), size_t(140000)}) {
    EntrySpec layout;
    layout.name = "BIG.BIN";
    // The flags, the check value and the original size do not fit the random data. The copy must
    // carry all of it over as it is, without decoding or checking anything.
    layout.flags = FlagComment | FlagGarbled;
    layout.comment = "kept";
    layout.method = Densed;
    layout.data = Random(size, uint32_t(size));
    layout.checkValue = 0x1111;
    layout.originalSize = 7;
    Bytes old = ArchiveBuilder().Header().Entry(layout).Stored("NEXT", "n").bytes();
    WriteHostFile("OLD.KLV", old);
    dos::Handle in = dos::OpenRead("OLD.KLV");
    dos::Handle out = dos::Create("COPY.KLV");
    // Both files are brought past the 8-byte archive header, the input by seeking and the output
    // by writing the same bytes, so that at the end the two can be compared whole.
    ASSERT_TRUE(dos::Seek(in, 8));
    ASSERT_EQ(dos::Write(out, old.data(), 8), 8);
    EntryHeader e;
    ASSERT_EQ(ReadEntryHeader(in, e), ArchiveResult::Ok);
    ASSERT_EQ(CopyEntry(in, out, e, Encoder()), ArchiveResult::Ok);
    ASSERT_EQ(ReadEntryHeader(in, e), ArchiveResult::Ok);
    EXPECT_EQ(e.name.str(), "NEXT") << "the old archive is at the next header";
    ASSERT_EQ(CopyEntry(in, out, e, Encoder()), ArchiveResult::Ok);
    EXPECT_EQ(dos::Position(out), dos::Size(out));
    dos::Close(in);
    dos::Close(out);
    EXPECT_EQ(ReadHostFile("COPY.KLV"), old) << size;
  }
}

TEST_F(Entries, CopyOfACutArchiveIsReadError) {
  EntrySpec layout;
  layout.name = "CUT";
  layout.data = Random(70000, 3);
  Bytes old = ArchiveBuilder().Header().Entry(layout).bytes();
  // 50000 of the 70000 data bytes remain. The entry header is still complete and reads well, so
  // the error can only come from copying the data.
  old.resize(old.size() - 20000);
  WriteHostFile("OLD.KLV", old);
  dos::Handle in = dos::OpenRead("OLD.KLV");
  dos::Handle out = dos::Create("COPY.KLV");
  dos::Seek(in, 8);
  EntryHeader e;
  ASSERT_EQ(ReadEntryHeader(in, e), ArchiveResult::Ok);
  int code = CodeOf(CopyEntry(in, out, e, Encoder()));
  dos::Close(in);
  dos::Close(out);
  EXPECT_EQ(code, 100);
}

// ---- round trips -----------------------------------------------------------

TEST_F(Entries, RoundTripsThroughFiles) {
  // The sizes lie around the limits of the format: 60 and 61 bytes on either side of the stored
  // limit, 32753 one byte more than a block, and texts of several blocks. Text, binary, scrambled
  // and plain entries are mixed.
  struct Case {
    const char* name;
    Bytes contents;
    uint16_t key;
  } cases[] = {
      {"E.TXT", {}, 0},
      {"A3.TXT", ToBytes("a\r\n"), 0},
      {"ENDCR.TXT", ToBytes("a\r\nb\r"), 0x4321},
      {"SIXTY.BIN", Random(60, 5), 0},
      {"SIXTY1.BIN", Random(61, 6), 0x0001},
      {"TEXT.TXT", CrLfText(100000), 0},
      {"TEXTG.TXT", CrLfText(70001), 0xA5A5},
      {"BIN.BIN", Random(32753, 7), 0},
      {"SEVENS.BIN", Bytes(40000, 7), 0x7777},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EndRun();
    key_ = c.key;
    Added a = Add(c.name, c.contents);
    // The source is moved out of the way, so the file compared below can only have come out of the
    // archive.
    ASSERT_EQ(rename(c.name, "ORIGINAL"), 0);
    std::string out = ExtractAll(a.archive);
    EXPECT_EQ(Verdicts(out), std::vector<std::string>{"CRC OK.  "}) << out;
    ASSERT_TRUE(Exists(c.name));
    EXPECT_EQ(ReadHostFile(c.name), c.contents);
    EXPECT_FALSE(ScratchLeft()) << "the scratch file took the entry's name";
    unlink(c.name);
  }
}

TEST_F(Entries, TestModeWritesNothing) {
  options_.testMode = true;
  Bytes archive = ArchiveBuilder()
                      .Header()
                      .Stored("A.TXT", "abc")
                      .StoredText("B.TXT", "x\r\ny\r\n")
                      .Stored("EMPTY", "")
                      .bytes();
  std::string out = ExtractAll(archive);
  EXPECT_EQ(Verdicts(out), (std::vector<std::string>{"CRC OK.  ", "CRC OK.  ", "CRC OK.  "})) << out;
  EXPECT_FALSE(Exists("A.TXT"));
  EXPECT_FALSE(Exists("EMPTY"));
  // The literal is in two parts because C and F are hexadecimal digits and would otherwise be read
  // as part of the escape before them.
  EXPECT_FALSE(Exists("VERDAN.\xE2\x88\x9A" "CF"));
}

// The two modes treat an entry without data differently. Testing compares its check value with
// CheckStart, and 0x1234 fails; extracting creates the empty file and reports it as good whatever
// the header says.
TEST_F(Entries, EmptyEntryInTestModeComparesWithCheckStart) {
  options_.testMode = true;
  EntrySpec bad;
  bad.name = "EMPTY";
  bad.checkValue = 0x1234;
  std::string out = ExtractAll(ArchiveBuilder().Header().Entry(bad).bytes());
  EXPECT_EQ(Verdicts(out), std::vector<std::string>{"CRC Error !  "});
  options_.testMode = false;
  out = ExtractAll(ArchiveBuilder().Header().Entry(bad).bytes());
  EXPECT_EQ(Verdicts(out), std::vector<std::string>{"CRC OK.  "}) << "extracting an empty entry always agrees";
  EXPECT_EQ(ReadHostFile("EMPTY"), Bytes{});
}

TEST_F(Entries, VerdictsOfGoodBadScrambledAndUnknownEntries) {
  const uint16_t key = ReferenceKey("SECRET");
  EntrySpec badCheck;
  badCheck.name = "BADCRC.TXT";
  // The data are correct and only the check value is wrong, so the file that gets written can
  // still be compared with "hello".
  badCheck.contents = badCheck.data = ToBytes("hello");
  badCheck.checkValue = 0x0BAD;
  EntrySpec method1, method3;
  method1.name = "M1";
  method1.method = 1;
  method1.data = ToBytes("packed bytes");
  // The copy is made once method1 is filled in, so the two entries differ in name and method only.
  // Each is followed by a good entry, which is found only if the unknown data are skipped by their
  // exact length.
  method3 = method1;
  method3.name = "M3";
  method3.method = 3;
  Bytes archive = ArchiveBuilder()
                      .Header()
                      .Stored("PLAIN.TXT", "plain")
                      .Stored("SECRET.TXT", "scrambled text", key)
                      .Entry(badCheck)
                      .Entry(method1)
                      .Stored("AFTER1.TXT", "after", key)
                      .Entry(method3)
                      .Stored("AFTER3.TXT", "after three")
                      .bytes();
  using V = std::vector<std::string>;
  // The right password: both kinds restore.
  key_ = key;
  // PLAIN.TXT is restored although a key is set: whether an entry is unscrambled depends on its
  // own flag, not on the key alone.
  EXPECT_EQ(Verdicts(ExtractAll(archive)),
            (V{"CRC OK.  ", "CRC OK.  ", "CRC Error !  ", "Skipped.Unknown method.", "CRC OK.  ",
               "Skipped.Unknown method.", "CRC OK.  "}));
  EXPECT_EQ(ReadHostFile("SECRET.TXT"), ToBytes("scrambled text"));
  EXPECT_EQ(ReadHostFile("BADCRC.TXT"), ToBytes("hello")) << "a plain entry with a bad check is kept";
  EXPECT_FALSE(Exists("M1"));
  // Removes what the first run wrote; otherwise the check after the next run would find the old
  // SECRET.TXT.
  unlink("SECRET.TXT");
  unlink("AFTER1.TXT");
  // No password: scrambled entries are damaged or garbled, and the walk goes on.
  key_ = 0;
  EXPECT_EQ(Verdicts(ExtractAll(archive)),
            (V{"CRC OK.  ", "File damaged or garbled.CRC Error !  ", "CRC Error !  ",
               "Skipped.Unknown method.", "File damaged or garbled.CRC Error !  ",
               "Skipped.Unknown method.", "CRC OK.  "}));
  EXPECT_FALSE(Exists("SECRET.TXT"));
  // A wrong password: wrong bytes, reported the same way.
  key_ = ReferenceKey("WRONG");
  EXPECT_EQ(Verdicts(ExtractAll(archive))[1], "File damaged or garbled.CRC Error !  ");
  EXPECT_FALSE(Exists("SECRET.TXT"));
}

TEST_F(Entries, DamagedDataNeverReplacesAFile) {
  WriteHostFile("SECRET.TXT", ToBytes("the good old copy"));
  // The entry is scrambled with 0x1111 and the run has no key, so the restored bytes fail their
  // check.
  Bytes archive = ArchiveBuilder().Header().Stored("SECRET.TXT", "new", 0x1111).bytes();
  EXPECT_EQ(Verdicts(ExtractAll(archive)), std::vector<std::string>{"File damaged or garbled.CRC Error !  "});
  EXPECT_EQ(ReadHostFile("SECRET.TXT"), ToBytes("the good old copy"));
}

TEST_F(Entries, DamagedDensedEntryBetweenGoodOnes) {
  Bytes records = DataFile("RECORDS.BIN");
  Bytes den = DataFile("RECORDS.BIN.den");
  // The four entries made here have the same contents and check value and differ in their data
  // alone, so any difference in the verdicts comes from the data.
  auto layout = [&](const char* name, Bytes data) {
    EntrySpec s;
    s.name = name;
    s.method = Densed;
    s.contents = records;
    s.checkValue = 0xA9FF;
    s.data = std::move(data);
    return s;
  };
  Bytes tooLong = den;
  tooLong[0] = 0xFF;  // a first block longer than the entry
  tooLong[1] = 0x7F;
  Bytes cut(den.begin(), den.begin() + den.size() / 2);  // length words do not add up
  std::mt19937 rng(11);
  int checked = 0;
  for (int round = 0; round < 20; ++round) {
    Bytes noisy = den;
    // Positions start at 2, which leaves the first block's length word alone; that case belongs to
    // TOOLONG. The value is 1 to 255 and never 0, so each hit changes its byte.
    for (int i = 0; i < 8; ++i) noisy[2 + rng() % (noisy.size() - 2)] ^= uint8_t(1 + rng() % 255);
    for (bool testing : {false, true}) {
      options_.testMode = testing;
      Bytes archive = ArchiveBuilder()
                          .Header()
                          .Stored("GOOD1", "one")
                          .Entry(layout("TOOLONG", tooLong))
                          .Entry(layout("CUT", cut))
                          .Entry(layout("NOISY", noisy))
                          .Entry(layout("RECORDS", den))
                          .Stored("GOOD2", "two")
                          .bytes();
      std::string out = ExtractAll(archive);
      // The noise may strike a block header. Such a run stops before the last entries, and there
      // are not six verdicts to compare, so it is left out of the count.
      if (out.ends_with("#199")) continue;  // a bad code in a block header ends the run
      // Damage inside an entry must not show up as a read error or as a full disk.
      ASSERT_FALSE(out.ends_with("#100") || out.ends_with("#187")) << out;
      ++checked;
      auto v = Verdicts(out);
      ASSERT_EQ(v.size(), 6u) << out;
      EXPECT_EQ(v[0], "CRC OK.  ");
      EXPECT_TRUE(v[1].starts_with("File damaged or garbled.")) << v[1];
      EXPECT_TRUE(v[2].starts_with("File damaged or garbled.")) << v[2];
      // Where the noise strikes decides between "File damaged" and a plain "CRC Error", so only
      // the good verdict is ruled out.
      EXPECT_NE(v[3], "CRC OK.  ");
      EXPECT_EQ(v[4], "CRC OK.  ");
      EXPECT_EQ(v[5], "CRC OK.  ");
      if (!testing) {
        EXPECT_EQ(ReadHostFile("RECORDS"), records);
        EXPECT_FALSE(Exists("TOOLONG"));
        EXPECT_FALSE(Exists("CUT"));
      }
    }
  }
  // 20 rounds in two modes make 40 runs. More than 10 of them must have got through to the last
  // entry, or the test would have shown little.
  EXPECT_GT(checked, 10);
}

TEST_F(Entries, BadCodeLengthCodeEndsTheRunWith199) {
  // A block whose code-length table leaves the bits after it matching no
  // code-length code.
  EntrySpec bad = testing::BadCodeLengthsEntry("BAD.BIN");
  Bytes archive =
      ArchiveBuilder().Header().Stored("GOOD.TXT", "good").Entry(bad).Stored("AFTER.TXT", "after").bytes();
  for (bool testing : {false, true}) {
    options_.testMode = testing;
    std::string out = ExtractAll(archive);
    EXPECT_TRUE(out.ends_with("#199")) << out;
    // Only GOOD.TXT has a verdict. The run ends inside BAD.BIN, before its line is finished, and
    // AFTER.TXT is not reached, in both modes.
    EXPECT_EQ(Verdicts(out), std::vector<std::string>{"CRC OK.  "}) << out;
    EXPECT_FALSE(Exists("BAD.BIN"));
    EXPECT_FALSE(Exists("AFTER.TXT"));
  }
}

TEST_F(Entries, ArchiveEndingInsideStoredDataIsDamaged) {
  for (bool testing : {false, true}) {
    options_.testMode = testing;
    Bytes archive = ArchiveBuilder().Header().Stored("A.TXT", "abc").Stored("CUT.TXT", "0123456789").bytes();
    // CUT.TXT keeps 6 of its 10 data bytes while its header still says 10. The reader moves on by
    // the full 10 and so stands beyond the end of the file, which is why the next header gives
    // error 100 and not the regular end.
    archive.resize(archive.size() - 4);
    // The entry is reported on its line; the walk then meets the cut end
    // of the archive where the next header should be.
    std::string out = ExtractAll(archive);
    EXPECT_EQ(Verdicts(out), (std::vector<std::string>{"CRC OK.  ", "File damaged or garbled.CRC Error !  "}))
        << out;
    EXPECT_TRUE(out.ends_with("#100")) << out;
    EXPECT_FALSE(Exists("CUT.TXT"));
  }
}

TEST_F(Entries, UnsafeNamesAreNotExtracted) {
  // With SUB in place, the names that pass through it would lead to a real directory if they were
  // followed.
  mkdir("SUB", 0755);
  // Steps to the parent, a leading separator and a drive are each enough to make a name unsafe.
  // Backslash and slash count alike, and a drive counts even with no separator after it.
  for (const char* name : {"..\\ESCAPE.TXT", "SUB\\..\\..\\ESCAPE.TXT", "SUB/../../ESCAPE.TXT",
                           "\\ESCAPE.TXT", "/ESCAPE.TXT", "C:ESCAPE.TXT", "C:\\ESCAPE.TXT", ".."}) {
    SCOPED_TRACE(name);
    Bytes archive = ArchiveBuilder().Header().Stored(name, "evil").Stored("OK.TXT", "fine").bytes();
    std::string out = ExtractAll(archive);
    // The unsafe entry is passed over and the walk goes on with OK.TXT.
    EXPECT_EQ(Verdicts(out), (std::vector<std::string>{"Skipped.Unsafe name.", "CRC OK.  "})) << out;
    EXPECT_FALSE(Exists("../ESCAPE.TXT"));
    EXPECT_FALSE(Exists("/ESCAPE.TXT"));
    EXPECT_FALSE(Exists("ESCAPE.TXT"));
    EXPECT_EQ(ReadHostFile("OK.TXT"), ToBytes("fine"));
  }
  // Testing such an entry writes nothing and so is harmless.
  options_.testMode = true;
  EXPECT_EQ(Verdicts(ExtractAll(ArchiveBuilder().Header().Stored("..\\X", "x").bytes())),
            std::vector<std::string>{"CRC OK.  "});
}

// Control characters are the bytes below 0x20 and 0x7F: such a byte makes a
// name unsafe and is shown as "?"; the space, "~" and the code page's upper
// half (Cyrillic letters, box drawing) are ordinary characters.
TEST(SafeNames, ControlCharactersOnly) {
  // The name is a std::string because one case contains a zero byte, which a plain C string would
  // end at; that case gives its length explicitly. The shown form replaces byte for byte, so three
  // control characters in a row become three question marks.
  struct Case {
    std::string name;
    bool safe;
    std::string shown;
  } cases[] = {
      {std::string("A\0B", 3), false, "A?B"},
      {"A\x1f\x01\t.TXT", false, "A???.TXT"},
      {"SUB\x1b\\A", false, "SUB?\\A"},
      {"A\x7f", false, "A?"},
      {"A B~.TXT", true, "A B~.TXT"},
      {"\x80\xAF\xE0\xFF\\\xB0\xDB.TXT", true, "\x80\xAF\xE0\xFF\\\xB0\xDB.TXT"},
  };
  for (const Case& c : cases) {
    // The message uses the shown form, as the name itself would send control characters to the
    // terminal.
    EXPECT_EQ(IsSafeEntryName(c.name), c.safe) << c.shown;
    EXPECT_EQ(Printable(c.name), c.shown);
  }
}

// Data that fails its check never replaces a file that is there (it may be
// the only good copy); where there is none it is written, so that what can
// be salvaged is. Either way the line says "CRC Error ! ".
TEST_F(Entries, AnEntryThatFailsItsCheckNeverReplacesAFile) {
  EntrySpec bad;
  bad.name = "SUB\\BAD.TXT";
  bad.contents = bad.data = ToBytes("restored wrongly");
  bad.checkValue = 0x0BAD;
  Bytes archive = ArchiveBuilder().Header().Entry(bad).bytes();
  mkdir("SUB", 0755);
  // The order matters: the first pass puts the good copy there and must find it untouched, the
  // second removes it and must find the salvaged data.
  for (bool existing : {true, false}) {
    SCOPED_TRACE(existing ? "over a file" : "no file");
    if (existing) {
      WriteHostFile("SUB/BAD.TXT", ToBytes("the good copy"));
    } else {
      unlink("SUB/BAD.TXT");
    }
    EXPECT_EQ(Verdicts(ExtractAll(archive)), std::vector<std::string>{"CRC Error !  "});
    EXPECT_EQ(ReadHostFile("SUB/BAD.TXT"), ToBytes(existing ? "the good copy" : "restored wrongly"));
    EXPECT_FALSE(ScratchLeft());
  }
}

TEST_F(Entries, ExtractionReplacesAReadOnlyFileAndRestoresItsDetails) {
  mkdir("SUB", 0755);
  WriteHostFile("SUB/R.TXT", ToBytes("old"));
  uint8_t attributes = 0;
  // The old file is read-only, so extraction has to get past that attribute before the new file
  // can take the name.
  ASSERT_TRUE(dos::SetAttributes("SUB\\R.TXT", dos::AttrReadOnly | dos::AttrArchive));
  EntrySpec layout;
  layout.name = "SUB\\R.TXT";
  layout.contents = layout.data = ToBytes("new contents");
  layout.attributes = dos::AttrReadOnly | dos::AttrArchive;
  // DOS times count in steps of two seconds; an even number of seconds comes back unchanged.
  layout.fileTime = DosTime(1999, 12, 31, 23, 58, 30);
  std::string out = ExtractAll(ArchiveBuilder().Header().Entry(layout).bytes());
  EXPECT_EQ(Verdicts(out), std::vector<std::string>{"CRC OK.  "});
  EXPECT_EQ(ReadHostFile("SUB/R.TXT"), ToBytes("new contents"));
  ASSERT_TRUE(dos::GetAttributes("SUB\\R.TXT", attributes));
  // Only these two bits are compared, so other attributes reported for the file do not matter.
  EXPECT_EQ(attributes & (dos::AttrReadOnly | dos::AttrArchive), dos::AttrReadOnly | dos::AttrArchive);
  dos::Handle h = dos::OpenRead("SUB\\R.TXT");
  uint32_t time = 0;
  dos::GetFileTime(h, time);
  dos::Close(h);
  EXPECT_EQ(time, layout.fileTime);
}

TEST_F(Entries, ANameThatCannotBeGivenIsAWriteErrorAndLosesNothing) {
  // A directory that is not empty holds the entry's name, and a file cannot be renamed over it.
  // The data are already restored by then, so the run ends with 101 and the directory keeps its
  // contents.
  mkdir("TAKEN", 0755);
  WriteHostFile("TAKEN/KEEP", ToBytes("kept"));
  EntrySpec layout;
  layout.name = "TAKEN";
  layout.attributes = dos::AttrReadOnly;
  layout.contents = layout.data = ToBytes("data");
  EXPECT_TRUE(ExtractAll(ArchiveBuilder().Header().Entry(layout).bytes()).ends_with("#101"));
  EXPECT_EQ(ReadHostFile("TAKEN/KEEP"), ToBytes("kept"));
  EXPECT_FALSE(ScratchLeft()) << "the scratch file that could not be placed is removed";
}

TEST_F(Entries, EntryLineShowsTheDirectoryRule) {
  Bytes archive = ArchiveBuilder().Header().Stored("A.TXT", "a").Stored("B.TXT", "b").bytes();
  std::string out = ExtractAll(archive);
  // The archive layer shows no title: the lines start with the first rule.
  std::string rule = DirectoryRule("Extracting: ", 14, "...");
  // Both names are padded to 14 characters. The width stays the same from one line to the next, so
  // the rule appears once.
  EXPECT_EQ(out, rule + "\nExtracting: A.TXT         CRC OK.  \n"
                        "Extracting: B.TXT         CRC OK.  \n");
}

}  // namespace
}  // namespace kelvo::testing

namespace kelvo::testing {
namespace {

TEST_F(Entries, MissingSourceIsReadError) {
  CreateNew();
  EntryHeader e;
  std::string line =
      Output([&] { EXPECT_EQ(CodeOf(AddFile(tempArchiveFile_.handle, "GONE.TXT", e, Writing())), 100); });
  EXPECT_EQ(line, "") << "nothing is shown for a file that cannot be opened";
}

TEST_F(Entries, HeaderWriteOnAFailingFileIsDiskFull) {
  WriteHostFile("RO.KLV", ArchiveBuilder().Header().bytes());
  dos::Handle readOnly = dos::OpenRead("RO.KLV");
  EntryHeader e;
  e.name = "X";
  // The handle is open for reading only, so nothing can be written. A header write looks at the
  // number of bytes first and therefore reports 187, not the 101 of a write error.
  EXPECT_EQ(CodeOf(WriteEntryHeader(readOnly, e)), 187);
  dos::Close(readOnly);
}

TEST_F(Entries, CopyEntryShortDataWriteIsWriteError) {
  WriteHostFile("OLD.KLV", ArchiveBuilder().Header().Stored("X", "data").bytes());
  dos::Handle old = dos::OpenRead("OLD.KLV");
  dos::Seek(old, 8);
  EntryHeader e;
  ASSERT_EQ(ReadEntryHeader(old, e), ArchiveResult::Ok);
  dos::Handle out = dos::Create("NEW.KLV");
  // A disk with room for the 22-byte header and 2 data bytes.
  signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit limit = saved;
  // The output has no archive header here, so the entry header starts at 0: 21 fixed bytes and one
  // for the name X, and then 2 of the 4 data bytes fit. The short write of the data is a write
  // error, 101, unlike the 187 that CheckAndWrite gives for one.
  limit.rlim_cur = 24;
  setrlimit(RLIMIT_FSIZE, &limit);
  int code = CodeOf(CopyEntry(old, out, e, Encoder()));
  // The limit holds for the whole process, so it is lifted as soon as the copy returns, before
  // anything else needs to write.
  setrlimit(RLIMIT_FSIZE, &saved);
  EXPECT_EQ(code, 101);
  dos::Close(old);
  dos::Close(out);
}

TEST_F(Entries, EncoderSourceNeverReadsPastTheMeasuredSize) {
  WriteHostFile("SRC", Bytes(100, 'a'));
  dos::Handle src = dos::OpenRead("SRC");
  uint16_t check = 0;
  uint8_t* block = Encoder().BlockHalf();
  size_t got = 0;
  // A file that grew: only the measured 60 bytes are read.
  FileStreams grown = FileStreams::ForEncode(src, 60, dos::NoHandle, 0, display_);
  EXPECT_EQ(grown.ReadSource(block, 32752, got, check), StreamStatus::Ok);
  EXPECT_EQ(got, 60u);
  // This is the block's own value, without CheckStart; adding it to the running sum is left to the
  // caller.
  EXPECT_EQ(check, ReferenceBlockCheck(Bytes(60, 'a').data(), 60));
  // Gives one byte back to the source. All 60 were used up, so the read that follows gets exactly
  // that byte.
  EXPECT_EQ(grown.UnreadSourceByte(), StreamStatus::Ok);
  EXPECT_EQ(grown.ReadSource(block, 32752, got, check), StreamStatus::Ok);
  EXPECT_EQ(got, 1u);
  // A file that shrank: asked for bytes the file no longer has, a read
  // error the writer ends the run with.
  FileStreams shrunk = FileStreams::ForEncode(src, 500, dos::NoHandle, 0, display_);
  EXPECT_EQ(shrunk.ReadSource(block, 32752, got, check), StreamStatus::Ok);
  // The second stream uses the same handle, which stands at byte 60 of 100, so 40 bytes are left.
  // A short read that still brings bytes is no failure yet.
  EXPECT_EQ(got, 40u);
  EXPECT_EQ(shrunk.Failure(), ArchiveResult::Ok);
  // By the measured size 460 bytes are still due, but the file has none. An empty read at this
  // point is the failure, and the stream remembers its cause.
  EXPECT_EQ(shrunk.ReadSource(block, 32752, got, check), StreamStatus::Failed);
  EXPECT_EQ(shrunk.Failure(), ArchiveResult::ReadFailed);
  // The codec only says that its stream failed; FailureOf takes the cause from the stream, which
  // gives the read error 100.
  EXPECT_EQ(CodeOf(FailureOf(CodecResult::StreamFailed, shrunk)), 100);
  dos::Close(src);
}

}  // namespace
}  // namespace kelvo::testing
