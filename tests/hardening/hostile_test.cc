// Hostile archives: every truncation point of a small archive with Stored and
// Densed entries, random byte flips in headers and data, and archives written
// byte by byte with huge sizes and name lengths, a block length word larger
// than its entry, unknown methods and versions, self-extractor prefixes that
// point nowhere, and entry names that would leave the current directory.
// Every run must end by itself with a message of the archiver's own (never an
// internal error) and the status that message gives, go on past a damaged
// entry where the entry
// reader reports it on the entry's line, and write nothing outside the
// current directory. The self-extractor, which walks archives with its own
// main program, meets the truncations, flips and unsafe names too.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/archive/archive_builder.h"
#include "tests/case_names.h"
#include "tests/hardening/hardening_fixture.h"

namespace kelvo::hardening {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::ArchiveBuilder;
using testing::Bytes;
using testing::EntrySpec;
using testing::ToBytes;

// Texts that only an internal failure would print.
const char* const InternalFailures[] = {"Run-Time error", "RAM error.", "Collection error.",
                                        "Division by zero.", "Float error.",
                                        "Pointer unNormalized operation."};
// What an entry's line says when the entry did not restore or test whole.
const char* const EntryFailures[] = {"File damaged or garbled.", "CRC Error ! ",
                                     "Skipped.Unknown method.", "Skipped.Unsafe name."};

// The status of a run that completed: 2 when an entry's line reported a
// failure, else 0.
int CompletedStatus(const std::string& out) {
  for (const char* text : EntryFailures)
    if (out.find(text) != std::string::npos) return 2;
  return 0;
}

// How a walk over a hostile archive may end, and the status that gives: one
// of the archive's messages ends it with that message's code; the count, the
// totals of a listing or nothing after the title end a completed run. -1
// for any other ending.
int StatusOfEnding(const std::string& line, const std::string& out) {
  static const std::pair<const char*, int> endings[] = {
      {"Disk read error.", 100},  {"] damaged.", 192},
      {"] is not Kelvo format.", 191}, {"] created alter version of Kelvo.", 190},
      {"Bad huffman code.", 199}, {"Disk write error.", 101}};
  if (line.empty() || line.find(" file(s) ") != std::string::npos) return CompletedStatus(out);
  for (const auto& [e, code] : endings)
    if (line.size() >= std::strlen(e) &&
        line.compare(line.size() - std::strlen(e), std::string::npos, e) == 0)
      return code;
  return -1;
}

class HostileTest : public HardeningTest {
 protected:
  // The archive under test lies in Dir(); extraction runs two levels below
  // it, in W/X, so that a file climbing out with ".." would show in W or in
  // Dir().
  void SetUp() override { Dir().MakeDir("W/X"); }

  // Runs a command over HOSTILE.KLV and checks how the run ended.
  e2e::RunResult Walk(std::vector<std::string> args) {
    const bool extracting = args[0] == "e" || args[0] == "x";
    if (extracting) {
      fs::remove_all(Dir().PathOf("W/X"));
      Dir().MakeDir("W/X");
    }
    args.push_back(extracting ? "..\\..\\HOSTILE" : "HOSTILE");
    e2e::RunResult r = KelvoEndingAsItSays(args, extracting ? Dir().PathOf("W/X") : "", 20);
    for (const char* text : InternalFailures) EXPECT_THAT(r.out, Not(HasSubstr(text)));
    std::vector<std::string> lines = e2e::Lines(r.out);
    EXPECT_GE(lines.size(), 2u) << r.out;
    if (lines.size() >= 2) {
      EXPECT_EQ(lines.back().rfind("Time of work: ", 0), 0u) << r.out;
      int status = StatusOfEnding(lines[lines.size() - 2], r.out);
      EXPECT_NE(status, -1) << "no sound ending:\n" << r.out;
      EXPECT_EQ(r.status, status) << r.out;
    }
    ExpectNothingOutside();
    return r;
  }
  void ExpectNothingOutside() {
    for (const std::string& name : Dir().List())
      EXPECT_TRUE(name == "HOSTILE.KLV" || name == "HOSTILE.EXE" || name == "W") << name;
    EXPECT_EQ(Dir().List("W"), std::vector<std::string>{"X"});
    EXPECT_TRUE(NoLeftovers());
  }

  // The same archive bytes behind the self-extractor's stub, run as a shell
  // runs a self-extracting archive. The stub reports every failure as its
  // run-time error with the code, which is also the status; only the codes of
  // the archive's own failures may appear.
  e2e::RunResult SfxWalk(const std::string& bytes, const std::string& command) {
    Dir().WriteFile("HOSTILE.EXE", StubImage() + bytes);
    const bool extracting = command == "x";
    if (extracting) {
      fs::remove_all(Dir().PathOf("W/X"));
      Dir().MakeDir("W/X");
    }
    e2e::RunResult r = Checked(Run("/bin/sh", {.args = {Dir().PathOf("HOSTILE.EXE"), command},
                                               .cwd = extracting ? Dir().PathOf("W/X") : "",
                                               .timeout = 20}),
                               std::nullopt);
    EXPECT_THAT(r.out, HasSubstr("Self-extracting Kelvo archive"));
    int status = CompletedStatus(r.out);
    for (size_t at = r.out.find("Run-Time error #"); at != std::string::npos;
         at = r.out.find("Run-Time error #", at + 1)) {
      int code = std::atoi(r.out.c_str() + at + 16);
      EXPECT_TRUE(code == 100 || code == 101 || code == 187 || code == 190 || code == 191 ||
                  code == 192 || code == 199)
          << r.out;
      status = code;
    }
    EXPECT_EQ(r.status, status) << r.out;
    ExpectNothingOutside();
    return r;
  }
  // The stub image of this build's self-extracting archives; "" when it
  // writes none.
  static const std::string& StubImage() {
    static const std::string image = [] {
      e2e::TempDir dir("stub");
      dir.WriteFile("A.TXT", "x");
      e2e::Run(e2e::RequireProgram("kelvo"), {.args = {"s", "S", "A.TXT"}, .cwd = dir.Path()});
      std::string s = dir.Exists("S.EXE") ? dir.ReadFile("S.EXE") : "";
      if (s.size() < 20 || s.rfind("MZ", 0) != 0) return std::string();
      size_t length = uint8_t(s[18]) | size_t(uint8_t(s[19])) << 8;
      return s.substr(0, length);
    }();
    return image;
  }
#define KELVO_REQUIRE_STUB() \
  if (StubImage().empty()) GTEST_SKIP() << "this build writes no self-extractor stub"
  void Put(const Bytes& bytes) { testing::WriteHostFile(Dir().PathOf("HOSTILE.KLV"), bytes); }
  void Put(const ArchiveBuilder& b) { Put(b.bytes()); }
  void Put(const std::string& bytes) { Dir().WriteFile("HOSTILE.KLV", bytes); }

  // A small archive of the archiver's own: a Stored entry, a Densed text
  // entry and a Densed binary entry, in a directory of its own.
  std::string Sample() {
    e2e::TempDir src("sample");
    src.WriteFile("S.TXT", "a short stored file");
    std::string text;
    for (int i = 0; i < 12; ++i) text += "Line " + std::to_string(i) + " of a small text.\r\n";
    src.WriteFile("T.TXT", text);
    std::string binary;
    for (int i = 0; i < 300; ++i) binary += char((i * i) % 251);
    src.WriteFile("B.BIN", binary);
    Checked(Run(e2e::RequireProgram("kelvo"),
                {.args = {"a", "S", "S.TXT", "T.TXT", "B.BIN"}, .cwd = src.Path()}));
    return src.ReadFile("S.KLV");
  }
};

// ---- Damage of the archiver's own archive ------------------------------------

TEST_F(HostileTest, EveryTruncationPoint) {
  const std::string whole = Sample();
  ASSERT_GT(whole.size(), 100u);
  for (size_t n = 0; n < whole.size(); ++n) {
    SCOPED_TRACE("cut at " + std::to_string(n) + " of " + std::to_string(whole.size()));
    Put(whole.substr(0, n));
    // "/p" shows the percentage instead of the bar, which pauses briefly
    // after every entry: the many runs stay fast.
    Walk({"t", "/p"});
    if (n % 8 == 0) Walk({"l"});
    if (n % 8 == 4) Walk({"e", "/y", "/p"});
    if (HasFailure()) break;
  }
}

TEST_F(HostileTest, RandomByteFlips) {
  const std::string whole = Sample();
  const unsigned seed = std::random_device()();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  for (int round = 0; round < 150; ++round) {
    std::string damaged = whole;
    int flips = 1 + int(rng() % 3);
    std::string where;
    for (int i = 0; i < flips; ++i) {
      // Headers (the first 8 bytes and the entries' fixed fields) are small:
      // every other flip lands in the first 64 bytes.
      size_t at = (rng() % 2) ? rng() % 64 : rng() % damaged.size();
      damaged[at] = char(damaged[at] ^ (1 + rng() % 255));
      where += " " + std::to_string(at);
    }
    SCOPED_TRACE("round " + std::to_string(round) + ", flipped at" + where);
    Put(damaged);
    Walk({"t", "/p"});
    if (round % 4 == 0) Walk({"e", "/y", "/p"});
    if (HasFailure()) break;
  }
}

// The self-extractor walks the same archives with its own main program.
TEST_F(HostileTest, SelfExtractorAtTruncationPointsAndFlips) {
  KELVO_REQUIRE_STUB();
  const std::string whole = Sample();
  // Every eighth point (a run through the launcher takes longer).
  for (size_t n = 0; n < whole.size(); n += 8) {
    SCOPED_TRACE("cut at " + std::to_string(n) + " of " + std::to_string(whole.size()));
    SfxWalk(whole.substr(0, n), n % 32 == 0 ? "x" : "t");
    if (HasFailure()) return;
  }
  const unsigned seed = std::random_device()();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  for (int round = 0; round < 16; ++round) {
    std::string damaged = whole;
    size_t at = (rng() % 2) ? rng() % 64 : rng() % damaged.size();
    damaged[at] = char(damaged[at] ^ (1 + rng() % 255));
    SCOPED_TRACE("round " + std::to_string(round) + ", flipped at " + std::to_string(at));
    SfxWalk(damaged, round % 4 == 0 ? "x" : "t");
    if (HasFailure()) return;
  }
}

// ---- Archives written byte by byte ----------------------------------------------

EntrySpec StoredSpec(const std::string& name, const std::string& contents) {
  EntrySpec e;
  e.name = name;
  e.contents = ToBytes(contents);
  e.data = e.contents;
  return e;
}

struct Crafted {
  const char* name;
  ArchiveBuilder (*build)();
  std::vector<std::string> command;  // without the archive word
  int status;                         // the run's exit status
  std::vector<std::string> expected;  // in the output, in this order
  std::vector<std::string> absent = {};
};

void PrintTo(const Crafted& c, std::ostream* os) { *os << c.name; }

// A good entry after the hostile one shows whether the walk went on.
ArchiveBuilder& ThenGood(ArchiveBuilder& b) { return b.Entry(StoredSpec("GOOD.TXT", "good")); }

class CraftedTest : public HostileTest, public ::testing::WithParamInterface<Crafted> {};

TEST_P(CraftedTest, ClearMessageAndNoHarm) {
  const Crafted& c = GetParam();
  Put(c.build());
  e2e::RunResult r = Walk(c.command);
  EXPECT_EQ(r.status, c.status);
  size_t at = 0;
  for (const std::string& text : c.expected) {
    size_t found = r.out.find(text, at);
    EXPECT_NE(found, std::string::npos) << "\"" << text << "\" missing (in order) in\n" << r.out;
    if (found != std::string::npos) at = found + text.size();
  }
  for (const std::string& text : c.absent) EXPECT_THAT(r.out, Not(HasSubstr(text)));
}

ArchiveBuilder HugePackedSize() {
  EntrySpec e = StoredSpec("A.TXT", "some data");
  e.packedSize = 0x7FFFFFFF;
  ArchiveBuilder b;
  b.Header().Entry(e);
  return b;
}
ArchiveBuilder NegativePackedSize() {
  EntrySpec e = StoredSpec("A.TXT", "some data");
  e.packedSize = int64_t(0x80000000u);
  ArchiveBuilder b;
  b.Header().Entry(e);
  return ThenGood(b);
}
ArchiveBuilder HugeOriginalSize() {
  EntrySpec e = StoredSpec("A.TXT", "some data");
  e.originalSize = 0x7FFFFFFF;
  ArchiveBuilder b;
  b.Header().Entry(e);
  return ThenGood(b);
}
ArchiveBuilder LongestName() {
  ArchiveBuilder b;
  b.Header().Entry(StoredSpec(std::string(251, 'N') + ".TXT", "long name"));
  return ThenGood(b);
}
ArchiveBuilder LongestCyrillicName() {
  // 255 characters of code page 866 that take two bytes each on the host:
  // too long for a host file name.
  ArchiveBuilder b;
  b.Header().Entry(StoredSpec(std::string(255, '\xE4'), "long name"));
  return ThenGood(b);
}
ArchiveBuilder LongestComment() {
  EntrySpec e = StoredSpec("A.TXT", "commented");
  e.flags = 0x02;
  e.comment = std::string(255, 'C');
  ArchiveBuilder b;
  b.Header().Entry(e);
  return ThenGood(b);
}
ArchiveBuilder LengthWordBeyondEntry() {
  // A Densed entry whose first block claims 32767 bytes of code but whose
  // entry holds 10 bytes in all.
  EntrySpec e;
  e.name = "A.TXT";
  e.method = 2;
  e.contents = ToBytes("whatever it was");
  e.data = {0xFF, 0x7F, 1, 2, 3, 4, 5, 6, 7, 8};
  ArchiveBuilder b;
  b.Header().Entry(e);
  return ThenGood(b);
}
ArchiveBuilder LengthWordsShortOfEntry() {
  // A Stored block inside a Densed entry (type 0: two zero bytes, then the
  // bytes), followed by stray bytes that are no block.
  EntrySpec e;
  e.name = "A.TXT";
  e.method = 2;
  e.contents = ToBytes("abc");
  e.data = {5, 0, 0, 0, 'a', 'b', 'c', 1};
  ArchiveBuilder b;
  b.Header().Entry(e);
  return ThenGood(b);
}
ArchiveBuilder UnknownMethod() {
  EntrySpec e = StoredSpec("A.TXT", "packed somehow");
  e.method = 3;
  ArchiveBuilder b;
  b.Header().Entry(e);
  return ThenGood(b);
}
ArchiveBuilder NewerVersion() {
  ArchiveBuilder b;
  b.Header(17);
  return ThenGood(b);
}
ArchiveBuilder PrefixPointingPastTheEnd() {
  ArchiveBuilder b;
  b.SfxPrefix(64, 60000).Header();
  return ThenGood(b);
}
ArchiveBuilder PrefixPointingAtItself() {
  ArchiveBuilder b;
  b.SfxPrefix(64, 0).Header();
  return ThenGood(b);
}
ArchiveBuilder StrayBytes() {
  ArchiveBuilder b;
  b.Header();
  ThenGood(b).Raw(std::string("\x37\x04\x10"));
  return b;
}

INSTANTIATE_TEST_SUITE_P(
    Archives, CraftedTest,
    ::testing::Values(
        Crafted{"HugePackedSizeTest", HugePackedSize, {"t"}, 100,
                {"Testing: A.TXT", "File damaged or garbled.", "Disk read error.\n"}},
        Crafted{"HugePackedSizeList", HugePackedSize, {"l"}, 100, {"A.TXT", "Disk read error.\n"}},
        Crafted{"NegativePackedSize", NegativePackedSize, {"t"}, 192,
                {"Archive [HOSTILE.KLV] damaged.\n"}, {"GOOD.TXT"}},
        Crafted{"HugeOriginalSize", HugeOriginalSize, {"e", "/y"}, 0,
                {"Extracting: A.TXT", "Extracting: GOOD.TXT", "CRC OK. ", "Extracted 2 file(s) "}},
        Crafted{"LongestName", LongestName, {"e", "/y"}, 0,
                {"CRC OK. ", "Extracting: GOOD.TXT", "CRC OK. ", "Extracted 2 file(s) "}},
        Crafted{"LongestCyrillicName", LongestCyrillicName, {"e", "/y"}, 101,
                {"CRC OK. ", "Disk write error.\n"}},
        Crafted{"LongestCyrillicNameTest", LongestCyrillicName, {"t"}, 0,
                {"CRC OK. ", "Testing: GOOD.TXT", "CRC OK. ", "Tested 2 file(s) "}},
        Crafted{"LongestComment", LongestComment, {"l", "/c"}, 0,
                {std::string(60, 'C') + "\n", "GOOD.TXT", "   2 file(s) "}},
        Crafted{"LengthWordBeyondEntry", LengthWordBeyondEntry, {"e", "/y"}, 2,
                {"Extracting: A.TXT", "File damaged or garbled.", "Extracting: GOOD.TXT", "CRC OK. ",
                 "Extracted 2 file(s) "}},
        Crafted{"LengthWordsShortOfEntry", LengthWordsShortOfEntry, {"t"}, 2,
                {"Testing: A.TXT", "File damaged or garbled.", "Testing: GOOD.TXT", "CRC OK. ",
                 "Tested 2 file(s) "}},
        Crafted{"UnknownMethod", UnknownMethod, {"e", "/y"}, 2,
                {"Skipped.Unknown method.\n", "Extracting: GOOD.TXT", "CRC OK. "}},
        Crafted{"NewerVersion", NewerVersion, {"t"}, 190,
                {"Archive [HOSTILE.KLV] created alter version of Kelvo.\n"}},
        Crafted{"PrefixPointingPastTheEnd", PrefixPointingPastTheEnd, {"t"}, 100,
                {"Disk read error.\n"}},
        Crafted{"PrefixPointingAtItself", PrefixPointingAtItself, {"l"}, 191,
                {"Archive [HOSTILE.KLV] is not Kelvo format.\n"}},
        Crafted{"StrayBytesAfterTheLastEntry", StrayBytes, {"t"}, 192,
                {"Testing: GOOD.TXT", "CRC OK. ", "Archive [HOSTILE.KLV] damaged.\n"}}),
    [](const ::testing::TestParamInfo<Crafted>& info) { return std::string(info.param.name); });

// ---- Rewriting an archive that is cut off inside an entry ---------------------

// The old archive ends inside an entry's data. Copying that entry into the new
// archive would give a header whose data is not there, and the entries written
// after it (the files being added) would vanish inside it while the run said
// "Added"; with m the files would then be deleted. Such a copy ends the run
// with "Disk read error." instead, and nothing changes.
TEST_F(HostileTest, RewritingACutArchiveChangesNothing) {
  EntrySpec cut = StoredSpec("CUT.TXT", "the data of an entry that was cut off");
  cut.packedSize = 100000;
  ArchiveBuilder b;
  b.Header().Entry(StoredSpec("GOOD.TXT", "good")).Entry(cut);
  Put(b);
  Dir().WriteFile("NEW.TXT", "a file to add");
  for (std::vector<std::string> args : {std::vector<std::string>{"m", "HOSTILE", "NEW.TXT"},
                                        {"a", "HOSTILE", "NEW.TXT"},
                                        {"u", "HOSTILE", "NEW.TXT"},
                                        {"d", "HOSTILE", "GOOD.TXT"}}) {
    SCOPED_TRACE(args[0]);
    e2e::RunResult r = KelvoEnding(100, args);
    EXPECT_THAT(r.out, HasSubstr("Disk read error.\nTime of work: "));
    EXPECT_THAT(r.out, Not(HasSubstr("Added")));
    EXPECT_EQ(testing::ReadHostFile(Dir().PathOf("HOSTILE.KLV")), b.bytes());
    EXPECT_EQ(Dir().ReadFile("NEW.TXT"), "a file to add");
    EXPECT_TRUE(NoLeftovers());
  }
}

// ---- Names that would leave the current directory ---------------------------------

class UnsafeNameTest : public HostileTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(UnsafeNameTest, IsNotExtractedAndTheWalkGoesOn) {
  const std::string name = GetParam();
  ArchiveBuilder b;
  b.Header().Entry(StoredSpec(name, "escaped"));
  Put(ThenGood(b));
  e2e::RunResult r = Walk({"e", "/y"});
  EXPECT_THAT(r.out, HasSubstr("Skipped.Unsafe name.\n"));
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(Dir().ReadFile("W/X/GOOD.TXT"), "good");
  // Nowhere on the disk (the walk checks Dir() and W; the root and /tmp here).
  EXPECT_FALSE(fs::exists("/EVIL.TXT"));
  EXPECT_FALSE(fs::exists("/tmp/EVIL.TXT"));
  // The self-extractor, with its own extraction loop, likewise.
  if (StubImage().empty()) return;
  std::string bytes = Dir().ReadFile("HOSTILE.KLV");
  e2e::RunResult sfx = SfxWalk(bytes, "x");
  EXPECT_THAT(sfx.out, HasSubstr("Skipped.Unsafe name.\n"));
  EXPECT_EQ(sfx.status, 2);
  EXPECT_EQ(Dir().ReadFile("W/X/GOOD.TXT"), "good");
  EXPECT_FALSE(fs::exists("/EVIL.TXT"));
  EXPECT_FALSE(fs::exists("/tmp/EVIL.TXT"));
}

INSTANTIATE_TEST_SUITE_P(Names, UnsafeNameTest,
                         ::testing::Values("..\\EVIL.TXT", "..\\..\\EVIL.TXT",
                                           "SUB\\..\\..\\..\\EVIL.TXT", "\\EVIL.TXT",
                                           "\\TMP\\EVIL.TXT", "C:EVIL.TXT", "C:\\EVIL.TXT",
                                           "C:..\\EVIL.TXT", "../EVIL.TXT", "/EVIL.TXT",
                                           "SUB/../../EVIL.TXT", "..", ""),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return case_names::CaseName(info.param);
                         });

// ---- Names holding control characters --------------------------------------------

// Standard output holds no control character but the line end; the console
// (progress, questions) none of those an archive could smuggle in.
void ExpectNoControlBytes(const e2e::RunResult& r) {
  for (char c : r.out) {
    const auto byte = static_cast<unsigned char>(c);
    EXPECT_TRUE((byte >= 0x20 && byte != 0x7F) || c == '\n') << "byte " << int(byte) << " in "
                                                               << r.out;
  }
  for (char c : {'\x1b', '\x07', '\x7f'})
    EXPECT_EQ(r.console.find(c), std::string::npos) << "byte " << int(c) << " on the console";
}

// Entry names with ESC, BEL, CR, LF and DEL (one in a directory), and a
// comment with ESC: every program shows those bytes as "?" and never writes
// them; extraction refuses such names as unsafe and makes no file or
// directory of them; the stored names stay as they were.
TEST_F(HostileTest, ControlCharactersInNamesAreShownAsQuestionMarksAndNeverExtracted) {
  struct Named {
    std::string stored, shown;
  } const names[] = {
      {"\x1b]0;OWNED\x07T.TXT", "?]0;OWNED?T.TXT"},
      {"CR\rX.TXT", "CR?X.TXT"},
      {"LF\nY.TXT", "LF?Y.TXT"},
      {"DEL\x7fZ.TXT", "DEL?Z.TXT"},
      {"SUB\x1b[2J\\IN.TXT", "SUB?[2J\\IN.TXT"},
  };
  ArchiveBuilder b;
  b.Header();
  for (const Named& n : names) b.Entry(StoredSpec(n.stored, "data"));
  EntrySpec commented = StoredSpec("NOTE.TXT", "note");
  commented.flags = 0x02;
  commented.comment = "\x1b[2Jwiped";
  b.Entry(commented);
  Put(ThenGood(b));
  const std::string bytes = Dir().ReadFile("HOSTILE.KLV");

  e2e::RunResult list = Walk({"l", "/c"});
  ExpectNoControlBytes(list);
  for (const char* line : {" ?]0;OWNED?T.TXT", " CR?X.TXT", " LF?Y.TXT", " DEL?Z.TXT", "+IN.TXT",
                           " ?[2Jwiped\n"})
    EXPECT_THAT(list.out, HasSubstr(line));
  e2e::RunResult test = Walk({"t"});
  ExpectNoControlBytes(test);
  for (const Named& n : names) EXPECT_THAT(test.out, HasSubstr("Testing: " + n.shown));
  EXPECT_THAT(test.out, HasSubstr(" SUB?[2J "));  // the directory rule
  EXPECT_THAT(test.out, HasSubstr("Tested 7 file(s) \n"));
  e2e::RunResult extract = Walk({"x", "/y"});
  ExpectNoControlBytes(extract);
  for (const Named& n : names)
    EXPECT_THAT(extract.out, HasSubstr("Extracting: " + n.shown));
  size_t refused = 0;
  for (size_t at = extract.out.find("Skipped.Unsafe name.\n"); at != std::string::npos;
       at = extract.out.find("Skipped.Unsafe name.\n", at + 1))
    ++refused;
  EXPECT_EQ(refused, 5u) << extract.out;
  EXPECT_EQ(Dir().List("W/X"), (std::vector<std::string>{"GOOD.TXT", "NOTE.TXT"}));

  if (!StubImage().empty()) {
    e2e::RunResult sfxList = SfxWalk(bytes, "l");
    ExpectNoControlBytes(sfxList);
    for (const char* line : {" ?]0;OWNED?T.TXT", " CR?X.TXT", " LF?Y.TXT", " DEL?Z.TXT", "+IN.TXT"})
      EXPECT_THAT(sfxList.out, HasSubstr(line));
    e2e::RunResult sfxTest = SfxWalk(bytes, "t");
    ExpectNoControlBytes(sfxTest);
    for (const Named& n : names) EXPECT_THAT(sfxTest.out, HasSubstr(n.shown + "  CRC OK."));
    e2e::RunResult sfxExtract = SfxWalk(bytes, "x");
    ExpectNoControlBytes(sfxExtract);
    for (const Named& n : names)
      EXPECT_THAT(sfxExtract.out, HasSubstr(n.shown + "  Skipped.Unsafe name.\n"));
    EXPECT_EQ(Dir().List("W/X"), (std::vector<std::string>{"GOOD.TXT", "NOTE.TXT"}));
  }

  // Deleting names the entry with "?" too; the patterns and the copies work
  // on the stored bytes, which the entries kept keep.
  e2e::RunResult del = Kelvo({"d", "HOSTILE", "IN.TXT", "LF*.TXT"});
  ExpectNoControlBytes(del);
  EXPECT_THAT(del.out, HasSubstr("Deleting: LF?Y.TXT\nDeleting: SUB?[2J\\IN.TXT\n"));
  const std::string kept = Dir().ReadFile("HOSTILE.KLV");
  for (const Named& n : names) {
    const bool deleted = n.shown.ends_with("IN.TXT") || n.shown.ends_with("Y.TXT");
    EXPECT_EQ(kept.find(n.stored) != std::string::npos, !deleted) << n.shown;
  }
  EXPECT_NE(kept.find("\x1b[2Jwiped"), std::string::npos);
}

}  // namespace
}  // namespace kelvo::hardening
