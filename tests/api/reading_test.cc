// Reading through the library: every kind of entry of archives the archiver
// wrote (Stored, Densed, text, empty, read-only, in directories, a Cyrillic
// name; scrambled, in volumes, self-extracting) and of archives made byte by
// byte (damaged, an unknown method, unsafe names), walked, tested and
// restored to memory, to a sink and to files.
#include <sys/stat.h>

#include <filesystem>
#include <set>

#include "kelvo/writer.hpp"
#include "tests/api/api_fixture.h"
#include "tests/archive/archive_builder.h"

namespace kelvo::api_test {
namespace {

using api::Entry;
using api::EntryResult;
using api::Outcome;
using api::Reader;
using api::Status;
namespace fs = std::filesystem;
using testing::ArchiveBuilder;

class Reading : public ApiTest {};

// Every entry of an archive the archiver wrote: its fields as the listing
// has them, and its bytes restored to memory, to a sink and under its name,
// with its date and read-only attribute.
TEST_F(Reading, EveryKindOfEntryOfTheArchiversArchive) {
  Kelvo({"a", "/r", "ALL"});
  Reader reader;
  ASSERT_EQ(reader.Open(Path("ALL.KLV")), Status::Ok);
  EXPECT_FALSE(reader.Archive().selfExtracting);
  EXPECT_EQ(reader.Archive().version, 16);
  std::vector<Entry> entries = EntriesOf(reader);
  const std::vector<TreeFile>& files = TreeFiles();
  ASSERT_EQ(entries.size(), files.size());
  Dir().MakeDir("OUT");
  for (size_t i = 0; i < files.size(); ++i) {
    const TreeFile& f = files[i];
    const Entry& e = entries[i];
    SCOPED_TRACE(f.path);
    EXPECT_EQ(e.name.bytes, f.stored);
    EXPECT_EQ(e.originalSize, f.contents.size());
    EXPECT_EQ(e.method, f.contents.size() <= 60 ? 0 : 2);
    // CR LF text (one that ends in a CR too); not LF alone, nor noise.
    const bool text = f.path.size() > 4 && f.path.substr(f.path.size() - 4) == ".TXT" &&
                      f.path != "LF.TXT";
    EXPECT_EQ(e.text, text) << "text flag";
    EXPECT_FALSE(e.garbled);
    EXPECT_EQ(e.attributes & api::attribute::ReadOnly, f.readOnly ? 1 : 0);

    EXPECT_TRUE(reader.Test(e).good());
    Bytes data;
    EXPECT_TRUE(reader.Extract(e, data).good());
    EXPECT_EQ(Text(data), f.contents);

    EntryResult placed = reader.ExtractUnder(e, Path("OUT"));
    EXPECT_TRUE(placed.good()) << api::StatusName(placed.status);
    EXPECT_EQ(Dir().ReadFile("OUT/" + f.path), f.contents);
    EXPECT_EQ(Dir().Mtime("OUT/" + f.path), Dir().Mtime(f.path) & ~time_t(1));
    struct stat st;
    ASSERT_EQ(stat(Path("OUT/" + f.path).c_str(), &st), 0);
    EXPECT_EQ((st.st_mode & S_IWUSR) == 0, f.readOnly);
  }
  // Only the files: no scratch file is left beside them.
  std::set<std::string> expected;
  for (const TreeFile& f : files) expected.insert(f.path);
  for (const char* dir : {"SUB/", "SUB/DEEP/"}) expected.insert(dir);
  std::vector<std::string> tree = Dir().ListTree();
  std::set<std::string> out;
  for (const std::string& p : tree)
    if (p.rfind("OUT/", 0) == 0 && p != "OUT/") out.insert(p.substr(4));
  EXPECT_EQ(out, expected);
}

// The same archive read from memory walks to the same entries and restores
// the same bytes; the bytes are not copied, and a sink gets them piece by
// piece.
TEST_F(Reading, AnArchiveInMemoryReadsAsTheFile) {
  Kelvo({"a", "/r", "ALL"});
  Bytes archive = ReadBytes("ALL.KLV");
  Reader fromFile, fromMemory;
  ASSERT_EQ(fromFile.Open(Path("ALL.KLV")), Status::Ok);
  ASSERT_EQ(fromMemory.OpenMemory(archive.data(), archive.size()), Status::Ok);
  std::vector<Entry> a = EntriesOf(fromFile), b = EntriesOf(fromMemory);
  ASSERT_EQ(a.size(), b.size());
  struct Pieces : api::Sink {
    bool Write(const uint8_t* data, size_t size) override {
      bytes.append(reinterpret_cast<const char*>(data), size);
      ++count;
      return true;
    }
    std::string bytes;
    int count = 0;
  };
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].name.bytes, b[i].name.bytes);
    EXPECT_EQ(a[i].headerOffset, b[i].headerOffset);
    EXPECT_EQ(a[i].checkValue, b[i].checkValue);
    Pieces pieces;
    EXPECT_TRUE(fromMemory.Extract(b[i], pieces).good());
    EXPECT_EQ(pieces.bytes, TreeFiles()[i].contents);
    if (TreeFiles()[i].path == "BIG.TXT") {
      EXPECT_GT(pieces.count, 1) << "one piece a block";
    }
  }
  // Entries can be restored in any order once walked.
  Bytes last, first;
  EXPECT_TRUE(fromMemory.Extract(b.back(), last).good());
  EXPECT_TRUE(fromMemory.Extract(b.front(), first).good());
  EXPECT_EQ(Text(first), TreeFiles().front().contents);
}

// A sink that refuses bytes ends the restore with WriteFailed, or with
// DiskFull when it says it is full, for a Stored and a Densed entry alike:
// a program writing a disk file through a sink tells a full disk apart.
TEST_F(Reading, ASinkThatIsFullEndsTheRestoreAsADiskFull) {
  Kelvo({"a", "/r", "ALL"});
  Reader reader;
  ASSERT_EQ(reader.Open(Path("ALL.KLV")), Status::Ok);
  struct Refusing : api::Sink {
    explicit Refusing(bool full) : full(full) {}
    bool Write(const uint8_t*, size_t) override { return false; }
    bool Full() const override { return full; }
    bool full;
  };
  int methods = 0;
  for (const Entry& entry : EntriesOf(reader)) {
    if (entry.originalSize == 0) continue;
    SCOPED_TRACE(entry.name.utf8);
    methods |= 1 << entry.method;
    Refusing refusing(false), full(true);
    EXPECT_EQ(reader.Extract(entry, refusing).status, Status::WriteFailed);
    EXPECT_EQ(reader.Extract(entry, full).status, Status::DiskFull);
  }
  EXPECT_EQ(methods, 1 << int(api::Method::Stored) | 1 << int(api::Method::Densed));
}

// A scrambled archive: the right password in any letter case restores every
// entry; a wrong one, or none, gives Garbled for the scrambled entries and
// leaves the plain ones (added later without a password) Good.
TEST_F(Reading, ScrambledEntriesWithTheRightPasswordTheWrongOneAndNone) {
  Kelvo({"a", "/gSecret", "GAR", "*.TXT", "*.BIN", "EMPTY.DAT"});
  Kelvo({"a", "/r", "GAR", "NOTE.TXT"});
  struct Case {
    const char* what;
    std::optional<std::string> password;
    Outcome scrambled;
  } cases[] = {
      {"right", "secret", Outcome::Good},
      {"right, other case", "SECRET", Outcome::Good},
      {"wrong", "public", Outcome::Garbled},
      {"none", std::nullopt, Outcome::Garbled},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reader reader;
    ASSERT_EQ(reader.Open(Path("GAR.KLV"), {.password = c.password}), Status::Ok);
    int scrambled = 0, plain = 0;
    for (const Entry& e : EntriesOf(reader)) {
      Bytes data;
      EntryResult r = reader.Extract(e, data);
      ASSERT_EQ(r.status, Status::Ok);
      // An empty entry has no data to scramble: it is whole whatever the key.
      Outcome expected = !e.garbled || e.packedSize == 0 ? Outcome::Good : c.scrambled;
      EXPECT_EQ(r.outcome, expected) << e.name.utf8;
      EXPECT_EQ(reader.Test(e).outcome, expected) << e.name.utf8;
      (e.garbled ? scrambled : plain)++;
    }
    EXPECT_EQ(scrambled, 9);
    EXPECT_EQ(plain, 1);
  }
  // A garbled entry that could not be restored never becomes a file.
  Reader reader;
  ASSERT_EQ(reader.Open(Path("GAR.KLV"), {.password = "public"}), Status::Ok);
  Dir().MakeDir("OUT");
  for (const Entry& e : EntriesOf(reader)) reader.ExtractUnder(e, Path("OUT"));
  EXPECT_EQ(Dir().List("OUT"), (std::vector<std::string>{"EMPTY.DAT", "SUB"}));
}

// Made byte by byte: data that fails its check, data that cannot be
// decoded, data cut short, methods without a decoder; each reported on its
// own, and the walk goes on to the entries after it.
TEST_F(Reading, DamagedDataAndUnknownMethods) {
  testing::EntrySpec badCheck;
  badCheck.name = "BADCHECK.TXT";
  badCheck.checkValue = 0x1234;
  badCheck.contents = badCheck.data = testing::ToBytes("plain");
  // A Densed entry whose one block claims more code than the entry holds.
  testing::EntrySpec noise;
  noise.name = "NOISE.DEN";
  noise.method = 2;
  noise.contents = testing::ToBytes(std::string(500, 'n'));
  noise.data = testing::ToBytes(std::string("\xFF\x7F", 2) + std::string(32, '\x55'));
  testing::EntrySpec packed;
  packed.name = "PACKED.BIN";
  packed.method = 1;
  packed.contents = packed.data = testing::ToBytes("xyz");
  testing::EntrySpec three = packed;
  three.name = "THREE.BIN";
  three.method = 3;
  ArchiveBuilder builder;
  builder.Header()
      .Entry(badCheck)
      .Entry(noise)
      .Entry(packed)
      .Entry(three)
      .Stored("AFTER.TXT", "still read");
  struct Expected {
    const char* name;
    Outcome outcome;
  } expected[] = {{"BADCHECK.TXT", Outcome::CheckFailed},
                  {"NOISE.DEN", Outcome::Damaged},
                  {"PACKED.BIN", Outcome::UnknownMethod},
                  {"THREE.BIN", Outcome::UnknownMethod},
                  {"AFTER.TXT", Outcome::Good}};
  Reader reader;
  const Bytes& bytes = builder.bytes();
  ASSERT_EQ(reader.OpenMemory(bytes.data(), bytes.size()), Status::Ok);
  std::vector<Entry> entries = EntriesOf(reader);
  ASSERT_EQ(entries.size(), std::size(expected));
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].name.bytes, expected[i].name);
    Bytes data;
    EntryResult r = reader.Extract(entries[i], data);
    EXPECT_EQ(r.status, Status::Ok);
    EXPECT_EQ(r.outcome, expected[i].outcome) << expected[i].name;
  }
  Bytes after;
  reader.Extract(entries.back(), after);
  EXPECT_EQ(Text(after), "still read");

  // A file is never replaced by data that failed its check; where there is
  // none, the data is kept for what can be salvaged.
  Dir().WriteFile("OUT/BADCHECK.TXT", "whole");
  EXPECT_EQ(reader.ExtractUnder(entries[0], Path("OUT"), {.replaceExisting = true}).outcome,
            Outcome::CheckFailed);
  EXPECT_EQ(Dir().ReadFile("OUT/BADCHECK.TXT"), "whole");
  EXPECT_EQ(reader.ExtractUnder(entries[0], Path("NEW"), {}).status, Status::WriteFailed)
      << "the directory given must exist";
  Dir().MakeDir("NEW");
  EXPECT_EQ(reader.ExtractUnder(entries[0], Path("NEW")).outcome, Outcome::CheckFailed);
  EXPECT_EQ(Dir().ReadFile("NEW/BADCHECK.TXT"), "plain");
  EXPECT_EQ(Dir().List("NEW"), std::vector<std::string>{"BADCHECK.TXT"});
}

// Where the walk cannot go on: a header without its signature, an archive
// that ends inside a header or inside a Stored entry's data.
TEST_F(Reading, WhereTheWalkEnds) {
  ArchiveBuilder good;
  good.Header().Stored("A.TXT", "first entry").Stored("B.TXT", "second entry");
  const Bytes& whole = good.bytes();
  struct Case {
    const char* what;
    Bytes bytes;
    Status second;  // what Next gives for the second entry
  } cases[] = {
      {"stray signature", [&] {
         Bytes b = whole;
         b[8 + 3 + 1 + 5 + 17 + 11] = 0x99;  // the second header's first byte
         return b;
       }(), Status::DamagedArchive},
      {"cut in a header", Bytes(whole.begin(), whole.end() - 20), Status::ReadFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reader reader;
    ASSERT_EQ(reader.OpenMemory(c.bytes.data(), c.bytes.size()), Status::Ok);
    Entry entry;
    ASSERT_EQ(reader.Next(entry), Status::Ok);
    EXPECT_TRUE(reader.Test(entry).good());
    EXPECT_EQ(reader.Next(entry), c.second);
  }
  // Cut inside the second entry's data: the entry is found, its data is not
  // all there, and nothing follows it where its data should end.
  Bytes cut(whole.begin(), whole.end() - 4);
  Reader reader;
  ASSERT_EQ(reader.OpenMemory(cut.data(), cut.size()), Status::Ok);
  Entry first, second, none;
  ASSERT_EQ(reader.Next(first), Status::Ok);
  ASSERT_EQ(reader.Next(second), Status::Ok);
  EXPECT_EQ(reader.Test(second).outcome, Outcome::Damaged);
  EXPECT_EQ(reader.Next(none), Status::ReadFailed);
  EXPECT_TRUE(reader.Test(first).good()) << "what was found stays readable";

  struct Open {
    const char* what;
    Bytes bytes;
    Status status;
  } opens[] = {
      {"empty", {}, Status::ReadFailed},
      {"no signature", testing::ToBytes("not an archive"), Status::NotAnArchive},
      {"newer", [] {
         ArchiveBuilder b;
         b.Header(17);
         return b.bytes();
       }(), Status::NewerVersion},
  };
  for (const Open& o : opens) {
    Reader r;
    EXPECT_EQ(r.OpenMemory(o.bytes.data(), o.bytes.size()), o.status) << o.what;
    EXPECT_FALSE(r.IsOpen());
  }
  Reader missing;
  EXPECT_EQ(missing.Open(Path("MISSING.KLV")), Status::NotFound);
  Entry entry;
  EXPECT_EQ(missing.Next(entry), Status::InvalidArgument);
}

// A path in code page 866 (as the archive's names and the programs' own are)
// reaches the file byte for byte, where the UTF-8 path would have to be
// converted, and the archive keeps the name as given; what no name can be
// is refused before the disk is asked.
TEST_F(Reading, APathInCodePage866IsTakenByteForByte) {
  // "АРХИВ": the archiver is given it in UTF-8, the reader in code page 866.
  Kelvo({"a", "\xD0\x90\xD0\xA0\xD0\xA5\xD0\x98\xD0\x92", "SHORT.TXT"});
  Dir().MakeDir("SUB");
  Kelvo({"a", "SUB/IN", "SHORT.TXT"});
  for (const std::string& path :
       {Path("\x80\x90\x95\x88\x82.KLV"), Path("SUB/IN.KLV"), Path("sub/in.klv")}) {
    SCOPED_TRACE(path);
    Reader reader;
    ASSERT_EQ(reader.OpenCp866(path), Status::Ok);
    EXPECT_EQ(reader.Archive().name.bytes, path) << "the separators and letters as given";
    Entry entry;
    ASSERT_EQ(reader.Next(entry), Status::Ok);
    EXPECT_EQ(entry.name.bytes, "SHORT.TXT");
    EXPECT_TRUE(reader.Test(entry).good());
    EXPECT_EQ(reader.Next(entry), Status::End);
  }
  Reader utf8;
  EXPECT_EQ(utf8.Open(Path("\x80\x90\x95\x88\x82.KLV")), Status::InvalidArgument)
      << "not UTF-8";
  for (const std::string& bad : {std::string(), std::string(256, 'A'), std::string("A\0.KLV", 6)}) {
    Reader reader;
    EXPECT_EQ(reader.OpenCp866(bad), Status::InvalidArgument) << bad.size();
    EXPECT_FALSE(reader.IsOpen());
  }
  Reader missing;
  EXPECT_EQ(missing.OpenCp866(Path("MISSING.KLV")), Status::NotFound);
}

// Names from the archive are outside input: restored under its own name, an
// entry whose name leads out of the directory is refused, and nothing
// appears outside it; restored to memory, such an entry is only bytes.
TEST_F(Reading, UnsafeNamesAreNotRestoredUnderTheirName) {
  Dir().MakeDir("OUT/INSIDE");
  Dir().MakeDir("ELSEWHERE");
  fs::create_directory_symlink(Path("ELSEWHERE"), Path("OUT/LINK"));
  const char* names[] = {"..\\EVIL.TXT", "INSIDE\\..\\..\\EVIL.TXT", "\\ABS.TXT", "/ABS.TXT",
                         "C:EVIL.TXT", "BELL\x07.TXT", "LINK\\EVIL.TXT", ""};
  ArchiveBuilder builder;
  builder.Header();
  for (const char* name : names) builder.Stored(name, "hostile");
  builder.Stored("INSIDE\\GOOD.TXT", "fine");
  const Bytes& bytes = builder.bytes();
  Reader reader;
  ASSERT_EQ(reader.OpenMemory(bytes.data(), bytes.size()), Status::Ok);
  std::vector<Entry> entries = EntriesOf(reader);
  ASSERT_EQ(entries.size(), std::size(names) + 1);
  for (size_t i = 0; i + 1 < entries.size(); ++i) {
    EntryResult r = reader.ExtractUnder(entries[i], Path("OUT"), {.replaceExisting = true});
    EXPECT_EQ(r.status, Status::Ok);
    EXPECT_EQ(r.outcome, Outcome::UnsafeName) << entries[i].name.utf8;
    Bytes data;
    EXPECT_TRUE(reader.Extract(entries[i], data).good());
    EXPECT_EQ(Text(data), "hostile");
  }
  EXPECT_TRUE(reader.ExtractUnder(entries.back(), Path("OUT")).good());
  EXPECT_EQ(Dir().ReadFile("OUT/INSIDE/GOOD.TXT"), "fine");
  EXPECT_EQ(Dir().List("ELSEWHERE"), std::vector<std::string>{});
  std::vector<std::string> top = Dir().List();
  EXPECT_EQ(std::count(top.begin(), top.end(), "EVIL.TXT"), 0);
  EXPECT_EQ(Dir().List("OUT"), (std::vector<std::string>{"INSIDE", "LINK"}));
  EXPECT_EQ(Dir().List("OUT/INSIDE"), std::vector<std::string>{"GOOD.TXT"});
}

// Extracting to a file the program names: an existing file stays unless it
// is to be replaced (a read-only one too), and the file gets the entry's
// date and attributes.
TEST_F(Reading, ToAFileThatExists) {
  Kelvo({"a", "ARC", "SHORT.TXT", "SUB\\DEEP\\RO.TXT"});
  Reader reader;
  ASSERT_EQ(reader.Open(Path("ARC.KLV")), Status::Ok);
  std::vector<Entry> entries = EntriesOf(reader);
  ASSERT_EQ(entries.size(), 2u);
  Dir().WriteFile("TARGET.TXT", "old");
  EXPECT_EQ(reader.ExtractToFile(entries[0], Path("TARGET.TXT")).status, Status::Exists);
  EXPECT_EQ(Dir().ReadFile("TARGET.TXT"), "old");
  Dir().SetReadOnly("TARGET.TXT", true);
  EXPECT_TRUE(reader.ExtractToFile(entries[0], Path("TARGET.TXT"), {.replaceExisting = true}).good());
  EXPECT_EQ(Dir().ReadFile("TARGET.TXT"), "a\r\n");
  EXPECT_TRUE(reader.ExtractToFile(entries[1], Path("SUB/COPY.TXT")).good());
  EXPECT_EQ(Dir().ReadFile("SUB/COPY.TXT"), TreeFiles()[8].contents);
  EXPECT_EQ(Dir().Mtime("SUB/COPY.TXT"), Dir().Mtime("SUB/DEEP/RO.TXT") & ~time_t(1));
  EXPECT_EQ(reader.ExtractToFile(entries[1], Path("NOWHERE/COPY.TXT")).status,
            Status::WriteFailed);
  EXPECT_EQ(reader.ExtractToFile(entries[1], Path("SUB")).status, Status::WriteFailed)
      << "a directory is not replaced";
}

// A volume set: the reader goes from volume to volume, asking before each,
// up to the first one missing; its entries can be restored afterwards from
// any volume. No ends the walk.
TEST_F(Reading, AVolumeSet) {
  Kelvo({"a", "/v2", "/y", "VOL", "*.TXT", "*.BIN"});
  ASSERT_TRUE(Dir().Exists("VOL.02A"));
  struct Asker : api::Observer {
    api::Answer NextVolume(const api::DosText& next) override {
      asked.push_back(next.utf8);
      return asked.size() > limit ? api::Answer::No : api::Answer::Yes;
    }
    void VolumeOpened(const api::ArchiveInfo& volume) override { opened.push_back(volume.volume); }
    std::vector<std::string> asked;
    std::vector<int> opened;
    size_t limit = 100;
  } asker;
  Reader reader;
  reader.SetObserver(&asker);
  ASSERT_EQ(reader.Open(Path("VOL.KLV"), {.followVolumes = true}), Status::Ok);
  std::vector<Entry> entries = EntriesOf(reader);
  std::set<std::string> names;
  std::set<int> volumes;
  for (const Entry& e : entries) {
    names.insert(e.name.bytes);
    volumes.insert(e.volume);
  }
  EXPECT_EQ(names.size(), 8u);
  EXPECT_GE(volumes.size(), 3u);
  EXPECT_EQ(asker.opened.size() + 1, asker.asked.size()) << "asked once more, for the missing one";
  EXPECT_NE(asker.asked.front().find("VOL.01A"), std::string::npos);
  for (const Entry& e : entries) {
    Bytes data;
    EXPECT_TRUE(reader.Extract(e, data).good()) << e.name.utf8;
  }
  Bytes first;
  ASSERT_TRUE(reader.Extract(entries.front(), first).good());
  EXPECT_EQ(Text(first), TreeFiles().front().contents);

  asker.asked.clear();
  asker.limit = 1;
  Reader stopped;
  stopped.SetObserver(&asker);
  ASSERT_EQ(stopped.Open(Path("VOL.KLV"), {.followVolumes = true}), Status::Ok);
  std::vector<Entry> two = EntriesOf(stopped);
  for (const Entry& e : two) EXPECT_LE(e.volume, 1);
  Reader alone;
  ASSERT_EQ(alone.Open(Path("VOL.KLV")), Status::Ok);
  EXPECT_LT(EntriesOf(alone).size(), two.size()) << "without following, the first volume only";
}

// A self-extracting archive is read behind its stub; its entries are never
// unscrambled, so a password changes nothing.
TEST_F(Reading, ASelfExtractingArchive) {
  for (const char* program : {"kelvo", "kelvo-ru"}) {
    SCOPED_TRACE(program);
    Kelvo({"s", "/r", "SFX"}, "", program);
    Reader reader;
    ASSERT_EQ(reader.Open(Path("SFX.EXE"), {.password = "anything"}), Status::Ok);
    EXPECT_TRUE(reader.Archive().selfExtracting);
    std::vector<Entry> entries = EntriesOf(reader);
    ASSERT_EQ(entries.size(), TreeFiles().size());
    for (size_t i = 0; i < entries.size(); ++i) {
      Bytes data;
      EXPECT_TRUE(reader.Extract(entries[i], data).good());
      EXPECT_EQ(Text(data), TreeFiles()[i].contents);
    }
    fs::remove(Path("SFX.EXE"));
  }
}

// What the observer hears while entries are restored: each entry's start
// and outcome, its progress up to the whole.
TEST_F(Reading, TheObserverHearsOfEachEntry) {
  Kelvo({"a", "ARC", "BIG.TXT", "SHORT.TXT"});
  struct Log : api::Observer {
    void ReadingStarted(const Entry& e) override { events.push_back("start " + e.name.utf8); }
    void EntryRead(const Entry& e, Outcome o) override {
      events.push_back(std::string("end ") + e.name.utf8 + " " + api::OutcomeName(o));
    }
    void ProgressStarted(uint32_t) override { ++starts; }
    void Progress(double f) override { last = f; }
    std::vector<std::string> events;
    int starts = 0;
    double last = 0;
  } log;
  Reader reader;
  reader.SetObserver(&log);
  ASSERT_EQ(reader.Open(Path("ARC.KLV")), Status::Ok);
  for (const Entry& e : EntriesOf(reader)) reader.Test(e);
  EXPECT_EQ(log.events, (std::vector<std::string>{"start BIG.TXT", "end BIG.TXT Good",
                                                   "start SHORT.TXT", "end SHORT.TXT Good"}));
  EXPECT_EQ(log.starts, 2);
  EXPECT_DOUBLE_EQ(log.last, 1.0);
}

// A reader holds the archive while it is open: a run of the archiver cannot
// replace it meanwhile, and can once it is closed.
TEST_F(Reading, AnOpenArchiveIsHeldAgainstWriters) {
  Kelvo({"a", "ARC", "SHORT.TXT"});
  Reader reader;
  ASSERT_EQ(reader.Open(Path("ARC.KLV")), Status::Ok);
  e2e::RunResult r = Run(e2e::RequireProgram("kelvo"), {.args = {"a", "ARC", "S60.BIN"}});
  EXPECT_EQ(r.status, 196) << r.out;
  reader.Close();
  Kelvo({"a", "ARC", "S60.BIN"});
}

// An archive read before its rewrite is held as a writer holds it: no other
// run reads it meanwhile, one the user may not change is not opened, and a
// writer of the process may update it while the reader has it, keeping it
// held once the reader closes; without a writer, closing gives it up.
TEST_F(Reading, AnArchiveHeldForItsRewrite) {
  Kelvo({"a", "ARC", "SHORT.TXT", "S60.BIN"});
  const api::ReadOptions rewrite{.heldForRewrite = true};
  auto listed = [&] {
    return Run(e2e::RequireProgram("kelvo"), {.args = {"l", "ARC"}}).status;
  };
  Reader reader;
  ASSERT_EQ(reader.Open(Path("ARC.KLV"), rewrite), Status::Ok);
  EXPECT_EQ(listed(), 196) << "another run reads it meanwhile";
  reader.Close();
  EXPECT_EQ(listed(), 0) << "closing gives it up";

  ASSERT_EQ(reader.Open(Path("ARC.KLV"), rewrite), Status::Ok);
  std::vector<Entry> entries = EntriesOf(reader);
  ASSERT_EQ(entries.size(), 2u);
  {
    api::Writer writer;
    ASSERT_EQ(writer.Update(Path("ARC.KLV"), {.oldMustExist = true}), Status::Ok);
    reader.Close();
    EXPECT_EQ(listed(), 196) << "the writer holds it still";
    Entry old;
    ASSERT_EQ(writer.NextOld(old), Status::Ok);
    ASSERT_EQ(writer.KeepOld(), Status::Ok);
    ASSERT_EQ(writer.Commit(), Status::Ok);
  }
  EXPECT_EQ(listed(), 0);

  Dir().SetMode("ARC.KLV", 0444);
  EXPECT_EQ(reader.Open(Path("ARC.KLV"), rewrite), Status::NotFound);
  EXPECT_EQ(reader.Open(Path("ARC.KLV")), Status::Ok) << "it can still be read";
}

}  // namespace
}  // namespace kelvo::api_test
