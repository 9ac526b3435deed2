// Writing through the library: archives written from files and from memory
// are byte for byte those the archivers write for the same files and
// choices (the archive's own creation date aside); new copies of existing
// archives keep, drop and replace entries as the archivers' add, delete and
// freshen do; and the commit, the holds and the refusals of the writer.
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "tests/api/api_fixture.h"
#include "tests/archive/archive_builder.h"

namespace kelvo::api_test {
namespace {

using api::AddOptions;
using api::CommitInfo;
using api::Entry;
using api::Fate;
using api::Reader;
using api::Status;
using api::Writer;
using api::WriteOptions;
namespace fs = std::filesystem;

class Writing : public ApiTest {
 public:
  // The archive (or volume) `api` written by the library is the archive
  // `program` the archiver wrote, but for its creation date.
  void ExpectSameArchive(const std::string& program, const std::string& api) {
    Bytes a = ReadBytes(program), b = ReadBytes(api);
    ASSERT_FALSE(a.empty()) << program;
    EXPECT_EQ(a.size(), b.size()) << program << " and " << api;
    EXPECT_TRUE(WithoutDate(a) == WithoutDate(b)) << program << " and " << api << " differ";
  }
  // Adds the tree's file `f` from Dir() under its stored name.
  void Add(Writer& writer, const TreeFile& f, AddOptions options = {}) {
    options.storedName = f.path;
    ASSERT_EQ(writer.AddFile(Path(f.path), options), Status::Ok) << f.path;
  }
};

// One run of an archiver, and the same archive written through the
// library.
struct SameAsProgram {
  const char* name;
  std::string program;
  std::vector<std::string> args;
  std::string input;
  std::string archive;  // the archive the run writes (and its further volumes)
  std::function<void(Writing&, Writer&, const std::string& out)> write;
};

class WritingLikeTheProgram : public Writing,
                              public ::testing::WithParamInterface<SameAsProgram> {};

TEST_P(WritingLikeTheProgram, GivesTheSameBytes) {
  const SameAsProgram& c = GetParam();
  Kelvo(c.args, c.input, c.program);
  // What the run wrote: the archive, and with volumes its further volumes.
  const std::string base = c.archive.substr(0, c.archive.find('.') + 1);
  std::vector<std::string> written;
  for (const std::string& name : Dir().List())
    if (name.rfind(base, 0) == 0) written.push_back(name);
  ASSERT_FALSE(written.empty());
  Dir().MakeDir("OUT");
  Writer writer;
  c.write(*this, writer, Path("OUT/" + c.archive));
  for (const std::string& archive : written) ExpectSameArchive(archive, "OUT/" + archive);
  EXPECT_EQ(Dir().List("OUT"), written) << "the same files, and no other";
}

std::vector<TreeFile> TopFiles(const char* end1, const char* end2 = nullptr) {
  std::vector<TreeFile> chosen;
  for (const TreeFile& f : TreeFiles()) {
    if (f.path.find('/') != std::string::npos) continue;
    auto ends = [&f](const char* e) {
      std::string end(e);
      return f.path.size() >= end.size() &&
             f.path.compare(f.path.size() - end.size(), end.size(), end) == 0;
    };
    if (ends(end1) || (end2 != nullptr && ends(end2))) chosen.push_back(f);
  }
  // The archiver adds them in the order of their names.
  std::sort(chosen.begin(), chosen.end(),
            [](const TreeFile& a, const TreeFile& b) { return a.stored < b.stored; });
  return chosen;
}

void Finish(Writer& writer) {
  CommitInfo info;
  ASSERT_EQ(writer.Commit(&info), Status::Ok);
  EXPECT_EQ(info.fate, Fate::Replaced);
}

INSTANTIATE_TEST_SUITE_P(
    Api, WritingLikeTheProgram,
    ::testing::Values(
        SameAsProgram{"EveryFileOfTheTree", "kelvo", {"a", "/r", "ALL"}, "", "ALL.KLV",
                      [](Writing& t, Writer& w, const std::string& out) {
                        ASSERT_EQ(w.Create(out), Status::Ok);
                        for (const TreeFile& f : TreeFiles()) t.Add(w, f);
                        Finish(w);
                      }},
        SameAsProgram{"Scrambled", "kelvo", {"a", "/gSecret", "GAR", "*.TXT", "*.BIN"}, "", "GAR.KLV",
                      [](Writing& t, Writer& w, const std::string& out) {
                        ASSERT_EQ(w.Create(out, {.password = "Secret"}), Status::Ok);
                        for (const TreeFile& f : TopFiles(".TXT", ".BIN")) t.Add(w, f);
                        Finish(w);
                      }},
        SameAsProgram{"Comments", "kelvo", {"a", "/c", "COM", "SHORT.TXT", "S60.BIN", "BIG.TXT"},
                      "the big one\nsixty bytes\n\n", "COM.KLV",
                      [](Writing& t, Writer& w, const std::string& out) {
                        ASSERT_EQ(w.Create(out), Status::Ok);
                        const char* comments[] = {"the big one", "sixty bytes", ""};
                        int i = 0;
                        for (const char* name : {"BIG.TXT", "S60.BIN", "SHORT.TXT"})
                          for (const TreeFile& f : TreeFiles())
                            if (f.path == name) t.Add(w, f, {.comment = comments[i++]});
                        Finish(w);
                      }},
        SameAsProgram{"SelfExtracting", "kelvo", {"s", "SFX", "*.TXT"}, "", "SFX.EXE",
                      [](Writing& t, Writer& w, const std::string& out) {
                        ASSERT_EQ(w.Create(out, {.selfExtracting = true}), Status::Ok);
                        for (const TreeFile& f : TopFiles(".TXT")) t.Add(w, f);
                        Finish(w);
                      }},
        SameAsProgram{"RussianSelfExtracting", "kelvo-ru", {"s", "SFXRU", "*.BIN"}, "", "SFXRU.EXE",
                      [](Writing& t, Writer& w, const std::string& out) {
                        ASSERT_EQ(w.Create(out, {.selfExtracting = true,
                                                 .stub = api::StubEdition::Russian}),
                                  Status::Ok);
                        for (const TreeFile& f : TopFiles(".BIN")) t.Add(w, f);
                        Finish(w);
                      }},
        SameAsProgram{"Volumes", "kelvo", {"a", "/v3", "/y", "VOL", "*.TXT", "*.BIN"}, "", "VOL.KLV",
                      [](Writing& t, Writer& w, const std::string& out) {
                        ASSERT_EQ(w.Create(out, {.volumeSize = 3 << 10}), Status::Ok);
                        for (const TreeFile& f : TopFiles(".TXT", ".BIN")) t.Add(w, f);
                        Finish(w);
                      }}),
    [](const ::testing::TestParamInfo<SameAsProgram>& info) { return info.param.name; });

// An entry from memory is the entry the archiver writes for a file of the
// same bytes, attributes, date and time.
TEST_F(Writing, FromMemoryAsFromTheFile) {
  Kelvo({"a", "/r", "ALL"});
  Reader program;
  ASSERT_EQ(program.Open(Path("ALL.KLV")), Status::Ok);
  std::vector<Entry> entries = EntriesOf(program);
  ASSERT_EQ(entries.size(), TreeFiles().size());
  Writer writer;
  ASSERT_EQ(writer.Create(Path("MEM.KLV")), Status::Ok);
  for (size_t i = 0; i < entries.size(); ++i) {
    const std::string& contents = TreeFiles()[i].contents;
    ASSERT_EQ(writer.AddData(contents.data(), contents.size(),
                             {.storedName = TreeFiles()[i].path,
                              .attributes = entries[i].attributes,
                              .dosTime = entries[i].dosTime}),
              Status::Ok);
  }
  Finish(writer);
  ExpectSameArchive("ALL.KLV", "MEM.KLV");
}

// A new copy that keeps the old entries but those of the files added again,
// which come after them: the archiver's a on an existing archive.
TEST_F(Writing, AddingToAnExistingArchive) {
  Kelvo({"a", "ARC", "SHORT.TXT", "S60.BIN", "BIG.TXT"});
  fs::copy_file(Path("ARC.KLV"), Path("API.KLV"));
  Dir().WriteFile("S60.BIN", std::string(60, 'z'));
  Kelvo({"a", "ARC", "S60.BIN", "LF.TXT"});
  Writer writer;
  ASSERT_EQ(writer.Update(Path("API.KLV")), Status::Ok);
  Entry old;
  std::vector<std::string> kept;
  while (writer.NextOld(old) == Status::Ok) {
    if (old.name.utf8 == "S60.BIN") continue;
    ASSERT_EQ(writer.KeepOld(), Status::Ok);
    kept.push_back(old.name.utf8);
  }
  EXPECT_EQ(kept, (std::vector<std::string>{"BIG.TXT", "SHORT.TXT"}));
  ASSERT_EQ(writer.AddFile(Path("LF.TXT"), {.storedName = "LF.TXT"}), Status::Ok);
  ASSERT_EQ(writer.AddFile(Path("S60.BIN"), {.storedName = "S60.BIN"}), Status::Ok);
  Finish(writer);
  ExpectSameArchive("ARC.KLV", "API.KLV");
}

// Leaving entries out: the archiver's d; and leaving every entry out removes
// the archive with its empty copy.
TEST_F(Writing, DeletingEntries) {
  Kelvo({"a", "/r", "DEL"});
  fs::copy_file(Path("DEL.KLV"), Path("API.KLV"));
  Kelvo({"d", "DEL", "*.BIN"});
  Writer writer;
  ASSERT_EQ(writer.Update(Path("API.KLV")), Status::Ok);
  Entry old;
  while (writer.NextOld(old) == Status::Ok) {
    if (old.name.utf8.find(".BIN") == std::string::npos) {
      ASSERT_EQ(writer.KeepOld(), Status::Ok);
    }
  }
  Finish(writer);
  ExpectSameArchive("DEL.KLV", "API.KLV");

  ASSERT_EQ(writer.Update(Path("API.KLV")), Status::Ok);
  CommitInfo info;
  ASSERT_EQ(writer.Commit(&info), Status::Ok);
  EXPECT_EQ(info.fate, Fate::RemovedWithOld);
  EXPECT_FALSE(Dir().Exists("API.KLV"));
}

// An update of an archive that must be there: the old archive is opened
// first, the observer hears of it before its new copy is made, and what
// keeps it from being opened is the call's failure; without the option a
// missing archive is one without entries. Paths in code page 866 are taken
// byte for byte.
TEST_F(Writing, AnArchiveThatMustBeThere) {
  Kelvo({"a", "ARC", "SHORT.TXT"});
  struct Opened : api::Observer {
    std::string newCopy;
    std::vector<api::ArchiveInfo> seen;
    bool newCopyThen = true;
    void VolumeOpened(const api::ArchiveInfo& archive) override {
      seen.push_back(archive);
      newCopyThen = fs::exists(newCopy);
    }
  } opened;
  opened.newCopy = Path("ARC.\xE2\x88\x9A" "CA");
  Writer writer;
  writer.SetObserver(&opened);
  const std::string path = Path("ARC.KLV");
  ASSERT_EQ(writer.UpdateCp866(path, {.oldMustExist = true}), Status::Ok);
  ASSERT_EQ(opened.seen.size(), 1u);
  EXPECT_EQ(opened.seen[0].volume, 0);
  EXPECT_EQ(opened.seen[0].name.bytes, path);
  EXPECT_EQ(opened.seen[0].version, 16);
  EXPECT_FALSE(opened.newCopyThen) << "heard of before the new copy is made";
  Entry old;
  ASSERT_EQ(writer.NextOld(old), Status::Ok);
  ASSERT_EQ(writer.KeepOld(), Status::Ok);
  ASSERT_EQ(writer.AddData("x", 1, {.storedName = "X.TXT"}), Status::Ok);
  Finish(writer);
  EXPECT_EQ(opened.seen.size(), 1u) << "once";

  Dir().MakeDir("DIR.KLV");
  struct Case {
    const char* what;
    std::string path;
    bool mustExist;
    Status status;
  } cases[] = {
      {"missing", Path("MISSING.KLV"), true, Status::NotFound},
      {"a directory", Path("DIR.KLV"), true, Status::NotFound},
      {"not an archive", Path("SHORT.TXT"), true, Status::NotAnArchive},
      {"missing, under a new copy's name", Path("X.\xFB" "CA"), true, Status::NotFound},
      {"the same without the option", Path("X.\xFB" "CA"), false, Status::NamedAsNewCopy},
      {"empty", "", true, Status::InvalidArgument},
      {"too long", std::string(256, 'A'), true, Status::InvalidArgument},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Writer w;
    EXPECT_EQ(w.UpdateCp866(c.path, {.oldMustExist = c.mustExist}), c.status);
    EXPECT_EQ(w.Commit(), Status::InvalidArgument) << "nothing begun";
  }
  EXPECT_FALSE(Dir().Exists("MISSING.\xE2\x88\x9A" "CA"));
  EXPECT_FALSE(Dir().Exists("MISSING.KLV"));
  ASSERT_EQ(writer.Update(Path("MISSING.KLV")), Status::Ok) << "without it, an empty archive";
  EXPECT_EQ(writer.NextOld(old), Status::End);
  writer.Abandon();

  // "АРХИВ" made in code page 866, read back in UTF-8.
  ASSERT_EQ(writer.CreateCp866(Path("\x80\x90\x95\x88\x82.KLV")), Status::Ok);
  EXPECT_EQ(writer.Archive().name.bytes, Path("\x80\x90\x95\x88\x82.KLV"));
  ASSERT_EQ(writer.AddData("x", 1, {.storedName = "X.TXT"}), Status::Ok);
  Finish(writer);
  Reader reader;
  ASSERT_EQ(reader.Open(Path("\xD0\x90\xD0\xA0\xD0\xA5\xD0\x98\xD0\x92.KLV")), Status::Ok);
  EXPECT_EQ(EntriesOf(reader).size(), 1u);
}

// A key already derived scrambles as its password does, in place of any
// password given with it; the key 0 scrambles nothing, and a
// self-extracting archive takes no other.
TEST_F(Writing, AKeyInPlaceOfAPassword) {
  Kelvo({"a", "/gSecret", "GAR", "SHORT.TXT"});
  Kelvo({"a", "PLAIN", "SHORT.TXT"});
  struct Case {
    const char* what;
    const char* password;  // none when null
    std::optional<uint16_t> key;
    std::string program;
  } cases[] = {
      {"the key of the password", nullptr, testing::ReferenceKey("SECRET"), "GAR.KLV"},
      {"the key over a wrong password", "public", api::KeyOfPassword("Secret"), "GAR.KLV"},
      {"the key 0 over the right password", "secret", 0, "PLAIN.KLV"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteOptions options;
    if (c.password != nullptr) options.password = c.password;
    options.key = c.key;
    Writer writer;
    ASSERT_EQ(writer.Create(Path("API.KLV"), options), Status::Ok);
    ASSERT_EQ(writer.AddFile(Path("SHORT.TXT"), {.storedName = "SHORT.TXT"}), Status::Ok);
    Finish(writer);
    ExpectSameArchive(c.program, "API.KLV");
  }
  Writer writer;
  EXPECT_EQ(writer.Create(Path("SFX.KLV"), {.key = 1, .selfExtracting = true}),
            Status::InvalidArgument);
  EXPECT_EQ(writer.Create(Path("SFX.KLV"), {.key = 0, .selfExtracting = true}), Status::Ok);
}

// A path and a stored name in code page 866 are taken byte for byte: the
// file of the tree's Cyrillic name is the archiver's entry for it, a name
// kept from an old entry keeps its letter case, and what extraction would
// refuse, or what is not a code page 866 text, is refused.
TEST_F(Writing, APathAndANameInCodePage866) {
  const std::string privet = "\x8F\x90\x88\x82\x85\x92.TXT";  // "ПРИВЕТ.TXT"
  Kelvo({"a", "ARC", "\xD0\x9F\xD0\xA0\xD0\x98\xD0\x92\xD0\x95\xD0\xA2.TXT"});
  Writer writer;
  ASSERT_EQ(writer.Create(Path("API.KLV")), Status::Ok);
  ASSERT_EQ(writer.AddFileCp866(Path(privet), {.storedName = privet}), Status::Ok);
  Finish(writer);
  ExpectSameArchive("ARC.KLV", "API.KLV");

  const std::string lower = "DIR\\\xAF\xE0\xA8\xA2\xA5\xE2.txt";  // "DIR\привет.txt"
  ASSERT_EQ(writer.Create(Path("API.KLV")), Status::Ok);
  ASSERT_EQ(writer.AddFileCp866(Path(privet), {.storedName = lower}), Status::Ok);
  struct Case {
    const char* what;
    std::string path;
    std::string storedName;
    Status status;
  } cases[] = {
      {"a name leading out", Path(privet), "..\\X.TXT", Status::InvalidArgument},
      {"an empty name", Path(privet), "", Status::InvalidArgument},
      {"a name with a zero byte", Path(privet), std::string("A\0B", 3), Status::InvalidArgument},
      {"an empty path", "", "X.TXT", Status::InvalidArgument},
      {"the path in UTF-8", Path("\xD0\x9F\xD0\xA0\xD0\x98\xD0\x92\xD0\x95\xD0\xA2.TXT"),
       "X.TXT", Status::NotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(writer.AddFileCp866(c.path, {.storedName = c.storedName}), c.status);
  }
  Finish(writer);
  Reader reader;
  ASSERT_EQ(reader.Open(Path("API.KLV")), Status::Ok);
  std::vector<Entry> entries = EntriesOf(reader);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name.bytes, lower);
}

// An entry coded anew from its newer disk file keeps its place: the
// archiver's f.
TEST_F(Writing, FresheningInPlace) {
  Kelvo({"a", "ARC", "*.TXT"});
  fs::copy_file(Path("ARC.KLV"), Path("API.KLV"));
  Dir().WriteFile("LF.TXT", "newer contents\n");
  Dir().SetMtime("LF.TXT", 2000, 1, 2, 3, 4, 6);
  Kelvo({"f", "ARC"});
  Writer writer;
  ASSERT_EQ(writer.Update(Path("API.KLV")), Status::Ok);
  Entry old;
  while (writer.NextOld(old) == Status::Ok) {
    if (old.name.utf8 == "LF.TXT")
      ASSERT_EQ(writer.AddFile(Path("LF.TXT"), {.storedName = old.name.utf8}), Status::Ok);
    else
      ASSERT_EQ(writer.KeepOld(), Status::Ok);
  }
  Finish(writer);
  ExpectSameArchive("ARC.KLV", "API.KLV");
}

// Until the commit the old archive is as it was; abandoning (or dropping the
// writer) leaves it so, and no new copy behind.
TEST_F(Writing, AbandonedWritesLeaveTheArchiveAsItWas) {
  Kelvo({"a", "ARC", "SHORT.TXT"});
  const Bytes before = ReadBytes("ARC.KLV");
  for (bool explicitly : {true, false}) {
    Writer writer;
    ASSERT_EQ(writer.Update(Path("ARC.KLV")), Status::Ok);
    ASSERT_EQ(writer.AddFile(Path("BIG.TXT"), {.storedName = "BIG.TXT"}), Status::Ok);
    EXPECT_TRUE(Dir().Exists("ARC.\xE2\x88\x9A" "CA")) << "written under its new copy's name";
    EXPECT_EQ(ReadBytes("ARC.KLV"), before);
    if (explicitly) writer.Abandon();
    else writer = Writer();
    EXPECT_EQ(ReadBytes("ARC.KLV"), before);
    EXPECT_EQ(Dir().List().size(), TreeFiles().size() - 2 + 1 + 1) << "the new copy is gone";
  }
}

// What commit does with a new archive that holds nothing, and with one that
// cannot take the archive's place.
TEST_F(Writing, WhatCommitDoes) {
  Writer writer;
  CommitInfo info;
  ASSERT_EQ(writer.Create(Path("EMPTY.KLV")), Status::Ok);
  ASSERT_EQ(writer.Commit(&info), Status::Ok);
  EXPECT_EQ(info.fate, Fate::Removed);
  EXPECT_FALSE(Dir().Exists("EMPTY.KLV"));

  Dir().MakeDir("TAKEN.KLV");
  ASSERT_EQ(writer.Create(Path("TAKEN.KLV")), Status::Ok);
  ASSERT_EQ(writer.AddFile(Path("SHORT.TXT")), Status::Ok);
  ASSERT_EQ(writer.Commit(&info), Status::Ok);
  EXPECT_EQ(info.fate, Fate::KeptApart);
  EXPECT_NE(info.keptAs.utf8.find("TAKEN.\xE2\x88\x9A" "CA"), std::string::npos) << info.keptAs.utf8;
  Reader reader;
  ASSERT_EQ(reader.Open(info.keptAs.utf8), Status::Ok);
  EXPECT_EQ(EntriesOf(reader).size(), 1u);

  EXPECT_EQ(writer.Commit(&info), Status::InvalidArgument) << "nothing begun";
  EXPECT_EQ(writer.AddFile(Path("SHORT.TXT")), Status::InvalidArgument);
}

// The writer holds the archive: no second writer of the process, no run of
// the archiver, and no reader's run can have it meanwhile; once it has
// committed, they can.
TEST_F(Writing, TheArchiveIsHeldWhileItIsWritten) {
  Kelvo({"a", "ARC", "SHORT.TXT"});
  Writer first, second;
  ASSERT_EQ(first.Update(Path("ARC.KLV")), Status::Ok);
  EXPECT_EQ(second.Update(Path("ARC.KLV")), Status::InUse);
  EXPECT_EQ(second.Create(Path("arc.klv")), Status::InUse) << "in any spelling";
  EXPECT_EQ(second.Create(Path("ARC.EXE")), Status::InUse) << "the same new copy";
  e2e::RunResult r = Run(e2e::RequireProgram("kelvo"), {.args = {"a", "ARC", "S60.BIN"}});
  EXPECT_EQ(r.status, 196) << r.out;
  Entry old;
  while (first.NextOld(old) == Status::Ok) ASSERT_EQ(first.KeepOld(), Status::Ok);
  ASSERT_EQ(first.AddFile(Path("S61.BIN")), Status::Ok);
  Finish(first);
  ASSERT_EQ(second.Update(Path("ARC.KLV")), Status::Ok);
  second.Abandon();
  Kelvo({"a", "ARC", "S60.BIN"});
  Reader reader;
  ASSERT_EQ(reader.Open(Path("ARC.KLV")), Status::Ok);
  EXPECT_EQ(EntriesOf(reader).size(), 3u);
}

// What the writer refuses, before it writes anything: the entry or the
// archive stays as it was, and the writer goes on.
TEST_F(Writing, RefusedArguments) {
  Writer writer;
  ASSERT_EQ(writer.Create(Path("ARC.KLV")), Status::Ok);
  struct Case {
    const char* what;
    std::function<Status()> call;
    Status status;
  } cases[] = {
      {"a missing file", [&] { return writer.AddFile(Path("MISSING.TXT")); }, Status::NotFound},
      {"a name that climbs out",
       [&] { return writer.AddFile(Path("SHORT.TXT"), {.storedName = "..\\UP.TXT"}); },
       Status::InvalidArgument},
      {"a name with a drive",
       [&] { return writer.AddData("x", 1, {.storedName = "C:X.TXT"}); },
       Status::InvalidArgument},
      {"a name code page 866 cannot write",
       [&] { return writer.AddData("x", 1, {.storedName = "\xE6\x97\xA5.TXT"}); },
       Status::InvalidArgument},
      {"data without a name", [&] { return writer.AddData("x", 1, {}); },
       Status::InvalidArgument},
      {"a comment too long",
       [&] { return writer.AddData("x", 1, {.storedName = "X", .comment = std::string(256, 'c')}); },
       Status::InvalidArgument},
      {"KeepOld without an old entry", [&] { return writer.KeepOld(); }, Status::InvalidArgument},
  };
  for (const Case& c : cases) EXPECT_EQ(c.call(), c.status) << c.what;
  ASSERT_EQ(writer.AddData("kept", 4, {.storedName = "dir/lower.txt"}), Status::Ok);
  Finish(writer);
  Reader reader;
  ASSERT_EQ(reader.Open(Path("ARC.KLV")), Status::Ok);
  std::vector<Entry> entries = EntriesOf(reader);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name.bytes, "DIR\\LOWER.TXT") << "stored as the archivers store names";

  EXPECT_EQ(writer.Create(Path("S.EXE"), {.password = "x", .selfExtracting = true}),
            Status::InvalidArgument);
  EXPECT_EQ(writer.Create(Path("S.EXE"), {.selfExtracting = true, .volumeSize = 100000}),
            Status::InvalidArgument);
  EXPECT_EQ(writer.Create(Path("ARC.\xE2\x88\x9A" "CA")), Status::NamedAsNewCopy);
  EXPECT_EQ(writer.Create(Path("\xE6\x97\xA5.KLV")), Status::InvalidArgument);
}

// The volume question: No keeps the files in the volume being written,
// which grows beyond the volume size; Stop ends the call, and what was
// written can still be committed.
TEST_F(Writing, TheVolumeQuestion) {
  struct Answers : api::Observer {
    api::Answer VolumeFull(const api::ArchiveInfo& finished) override {
      full.push_back(finished.name.utf8);
      return answer;
    }
    void VolumeStarted(const api::ArchiveInfo& v) override { started.push_back(v.volume); }
    api::Answer answer = api::Answer::No;
    std::vector<std::string> full;
    std::vector<int> started;
  } answers;
  Writer writer;
  writer.SetObserver(&answers);
  ASSERT_EQ(writer.Create(Path("VOL.KLV"), {.volumeSize = 2000}), Status::Ok);
  ASSERT_EQ(writer.AddFile(Path("NOISE.BIN"), {.storedName = "NOISE.BIN"}), Status::Ok);
  ASSERT_EQ(writer.AddFile(Path("LF.TXT"), {.storedName = "LF.TXT"}), Status::Ok);
  EXPECT_EQ(answers.full.size(), 2u);
  EXPECT_TRUE(answers.started.empty());
  answers.answer = api::Answer::Stop;
  EXPECT_EQ(writer.AddFile(Path("BIG.TXT"), {.storedName = "BIG.TXT"}), Status::Stopped);
  answers.answer = api::Answer::Yes;
  ASSERT_EQ(writer.AddFile(Path("S61.BIN"), {.storedName = "S61.BIN"}), Status::Ok) << "measured against a whole volume";
  EXPECT_EQ(answers.full.size(), 3u);
  ASSERT_EQ(writer.AddFile(Path("ENDCR.TXT"), {.storedName = "ENDCR.TXT"}), Status::Ok);
  EXPECT_EQ(answers.full.size(), 4u);
  EXPECT_EQ(answers.started, std::vector<int>{1});
  Finish(writer);
  Reader reader;
  ASSERT_EQ(reader.Open(Path("VOL.KLV"), {.followVolumes = true}), Status::Ok);
  std::vector<std::string> names;
  for (const Entry& e : EntriesOf(reader)) names.push_back(e.name.utf8 + "@" + std::to_string(e.volume));
  EXPECT_EQ(names, (std::vector<std::string>{"NOISE.BIN@0", "LF.TXT@0", "S61.BIN@0", "ENDCR.TXT@1"}));
}

// A new volume set replaces the volumes of an older, longer set of the same
// name: what remains of it under the next names is removed, so that a walk
// over the set does not take it for its own.
TEST_F(Writing, ANewSetReplacesAnOlderLongerOne) {
  Kelvo({"a", "/v2", "/y", "VOL", "*.TXT", "*.BIN"});
  ASSERT_TRUE(Dir().Exists("VOL.03A"));
  Writer writer;
  ASSERT_EQ(writer.Create(Path("VOL.KLV"), {.volumeSize = 1 << 20}), Status::Ok);
  ASSERT_EQ(writer.AddFile(Path("SHORT.TXT")), Status::Ok);
  Finish(writer);
  EXPECT_FALSE(Dir().Exists("VOL.01A"));
  EXPECT_FALSE(Dir().Exists("VOL.03A"));
  Reader reader;
  ASSERT_EQ(reader.Open(Path("VOL.KLV"), {.followVolumes = true}), Status::Ok);
  EXPECT_EQ(EntriesOf(reader).size(), 1u);
}

}  // namespace
}  // namespace kelvo::api_test
