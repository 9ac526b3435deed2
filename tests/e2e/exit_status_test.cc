// The exit status of the archiver and of a self-extracting archive, in both
// editions, as a shell sees it: 0 when the command did all it was asked, the
// code of the RunError that ended the run (255 for a break), 1 after the Quit
// answer of a question, and 2 when the run completed but an entry was
// reported damaged or garbled, failed its check value, or was skipped for
// an unknown method or an unsafe name, or a file to add was left out with a
// line naming it. The rest of the end stays as it was: the archiver's last
// line is the time of work, the stub's a final newline.
#include <signal.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "tests/archive/archive_builder.h"
#include "tests/e2e/harness.h"

namespace kelvo::e2e {
namespace {

using kelvo::testing::ArchiveBuilder;
using kelvo::testing::EntrySpec;
using ::testing::HasSubstr;

// ---- Archives ------------------------------------------------------------------

EntrySpec StoredSpec(const std::string& name, const std::string& contents) {
  EntrySpec e;
  e.name = name;
  e.contents = kelvo::testing::ToBytes(contents);
  e.data = e.contents;
  return e;
}

ArchiveBuilder Good() {
  ArchiveBuilder b;
  b.Header().Stored("A.TXT", "first").Stored("B.TXT", "second");
  return b;
}
// Each failing entry comes first and a good one after it, so the walk's
// going on shows too.
ArchiveBuilder WithEntry(const EntrySpec& e) {
  ArchiveBuilder b;
  b.Header().Entry(e).Stored("A.TXT", "first");
  return b;
}
ArchiveBuilder CheckError() {
  EntrySpec e = StoredSpec("BAD.TXT", "bad");
  e.checkValue = 0x1234;
  return WithEntry(e);
}
ArchiveBuilder Garbled() {
  ArchiveBuilder b;
  b.Header()
      .Stored("G.TXT", "a secret", kelvo::testing::ReferenceKey("KEY"))
      .Stored("A.TXT", "first");
  return b;
}
// A Densed entry whose first block claims more code than the entry holds.
ArchiveBuilder Damaged() {
  EntrySpec e;
  e.name = "D.TXT";
  e.method = 2;
  e.contents = kelvo::testing::ToBytes("whatever it was");
  e.data = {0xFF, 0x7F, 1, 2, 3, 4, 5, 6, 7, 8};
  return WithEntry(e);
}
ArchiveBuilder UnknownMethod() {
  EntrySpec e = StoredSpec("ODD.TXT", "odd");
  e.method = 3;
  return WithEntry(e);
}
ArchiveBuilder UnsafeName() { return WithEntry(StoredSpec("..\\EVIL.TXT", "escaped")); }
// An entry with a check error, then bytes that are no entry header.
ArchiveBuilder FailedThenBroken() {
  ArchiveBuilder b = CheckError();
  b.Raw(std::string("\x37\x09garbage", 9));
  return b;
}
// An entry in SUB, where the disk holds a file SUB.
ArchiveBuilder InSub() {
  ArchiveBuilder b;
  b.Header().Stored("SUB\\A.TXT", "in sub");
  return b;
}
ArchiveBuilder NoArchive() {
  ArchiveBuilder b;
  b.Raw(std::string("this is no archive at all"));
  return b;
}

// ---- Cases -----------------------------------------------------------------------

struct Edition {
  const char* name;
  const char* archiver;
  const char* timeOfWork;
};
const Edition English{"English", "kelvo", "Time of work: "};
const Edition Russian{"Russian", "kelvo-ru", "Время работы: "};

struct StatusCase {
  const char* name;
  // What the archive holds (ARC.KLV for the archiver; behind the stub in
  // ARC.EXE for the self-extractor); null for none (the stub alone).
  ArchiveBuilder (*archive)();
  std::vector<std::string> args;
  std::vector<std::string> onDisk = {};  // files there before the run
  // Through a terminal, at the first question: the key answered, or the
  // signal sent to the program's process group, as a break from the keyboard
  // goes. Without either the run has no terminal and no input.
  std::string key = "";
  int signal = 0;
  int status = 0;
  const char* shows = "";  // on standard output, in the English edition
};

void PrintTo(const Edition& e, std::ostream* os) { *os << e.name; }
void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }

const StatusCase ArchiverCases[] = {
    {"AddComplete", nullptr, {"a", "NEW", "C.TXT"}, {"C.TXT"}, "", 0, 0, "Added 1 file(s) "},
    {"TestComplete", Good, {"t", "ARC"}, {}, "", 0, 0, "Tested 2 file(s) "},
    {"ListComplete", Good, {"l", "ARC"}, {}, "", 0, 0, "   2 file(s) "},
    {"NoToAQuestionIsNoFailure", Good, {"x", "ARC"}, {"A.TXT"}, "n", 0, 0, "Skiped A.TXT\n"},
    {"NothingToAdd", nullptr, {"a", "ARC", "NONE.TXT"}, {}, "", 0, 186, "File(s) not found.\n"},
    {"ArchiveNotFound", nullptr, {"l", "NOPE"}, {}, "", 0, 193, "Archive [NOPE.KLV] not found.\n"},
    {"ExtractArchiveNotFound", nullptr, {"e", "NOPE"}, {}, "", 0, 193,
     "Archive [NOPE.KLV] not found.\n"},
    {"NotAnArchive", NoArchive, {"t", "ARC"}, {}, "", 0, 191, "] is not Kelvo format.\n"},
    {"WriteFails", InSub, {"x", "/y", "ARC"}, {"SUB"}, "", 0, 101, "Disk write error.\n"},
    {"ErrorAfterAFailedEntry", FailedThenBroken, {"t", "ARC"}, {}, "", 0, 192, "] damaged.\n"},
    {"BreakByInt", Good, {"x", "ARC"}, {"A.TXT"}, "", SIGINT, 255, "Program canceled.\n"},
    {"BreakByTerm", Good, {"x", "ARC"}, {"A.TXT"}, "", SIGTERM, 255, "Program canceled.\n"},
    {"BreakByHup", Good, {"x", "ARC"}, {"A.TXT"}, "", SIGHUP, 255, "Program canceled.\n"},
    {"Quit", Good, {"x", "ARC"}, {"A.TXT"}, "q", 0, 1, ""},
    {"QuitAfterAFailedEntry", CheckError, {"x", "ARC"}, {"A.TXT"}, "q", 0, 1, "CRC Error ! "},
    {"CheckErrorTesting", CheckError, {"t", "ARC"}, {}, "", 0, 2, "CRC Error ! "},
    {"CheckErrorExtracting", CheckError, {"x", "/y", "ARC"}, {}, "", 0, 2, "CRC Error ! "},
    {"Garbled", Garbled, {"x", "/y", "ARC"}, {}, "", 0, 2, "File damaged or garbled."},
    {"Damaged", Damaged, {"t", "ARC"}, {}, "", 0, 2, "File damaged or garbled."},
    {"UnknownMethod", UnknownMethod, {"x", "/y", "ARC"}, {}, "", 0, 2, "Skipped.Unknown method.\n"},
    {"UnsafeName", UnsafeName, {"x", "/y", "ARC"}, {}, "", 0, 2, "Skipped.Unsafe name.\n"},
    // The add family tests the entries of the archive it wrote that the
    // patterns name: BAD.TXT, copied from the old archive, fails.
    {"AddTestFindsAFailedEntry", CheckError, {"a", "/t", "ARC", "C.TXT", "BAD.TXT"}, {"C.TXT"}, "",
     0, 2, "CRC Error ! "},
    // ... and then moves nothing.
    {"MoveTestFindsAFailedEntry", CheckError, {"m", "/t", "ARC", "C.TXT", "BAD.TXT"}, {"C.TXT"},
     "", 0, 2, "Files not deleted: the archive failed its test.\n"},
    // A file the run was to add and left out with a line.
    {"AddLeavesOutACaseTwin", nullptr, {"a", "NEW", "*.TXT"}, {"C.TXT", "c.txt"}, "", 0, 2,
     "] only in case, skipped.\n"},
    // Freshening adds no file: one left out of the selection is no failure.
    {"FreshenLeavesOutACaseTwin", Good, {"f", "ARC", "*.TXT"}, {"C.TXT", "c.txt"}, "", 0, 0,
     "Updated 0 file(s) "},
};

const StatusCase SelfExtractorCases[] = {
    {"ExtractComplete", Good, {"x"}, {}, "", 0, 0, "Extracted 2 file(s) \n"},
    {"TestComplete", Good, {"t"}, {}, "", 0, 0, "Tested 2 file(s) \n"},
    {"ListComplete", Good, {"l"}, {}, "", 0, 0, "   2 file(s) "},
    {"Usage", Good, {"?"}, {}, "", 0, 0, "Usage:   ARC.EXE"},
    {"NoToExtractFiles", Good, {}, {}, "n", 0, 0, "Usage:   ARC.EXE"},
    {"StubAlone", nullptr, {"t"}, {}, "", 0, 100, "Run-Time error # 100.\n"},
    {"NotAnArchive", NoArchive, {"t"}, {}, "", 0, 191, "Run-Time error # 191.\n"},
    {"ErrorAfterAFailedEntry", FailedThenBroken, {"t"}, {}, "", 0, 192, "Run-Time error # 192.\n"},
    {"BreakByInt", Good, {"x"}, {"A.TXT"}, "", SIGINT, 255, "Run-Time error # 255.\n"},
    {"BreakByTerm", Good, {"x"}, {"A.TXT"}, "", SIGTERM, 255, "Run-Time error # 255.\n"},
    {"BreakByHup", Good, {"x"}, {"A.TXT"}, "", SIGHUP, 255, "Run-Time error # 255.\n"},
    {"Quit", Good, {"x"}, {"A.TXT"}, "q", 0, 1, ""},
    {"QuitAtExtractFiles", Good, {}, {}, "q", 0, 1, ""},
    {"CheckError", CheckError, {"t"}, {}, "", 0, 2, "CRC Error ! "},
    {"Garbled", Garbled, {"x"}, {}, "", 0, 2, "File damaged or garbled."},
    {"Damaged", Damaged, {"t"}, {}, "", 0, 2, "File damaged or garbled."},
    {"UnknownMethod", UnknownMethod, {"x"}, {}, "", 0, 2, "Skipped.Unknown method.\n"},
    {"UnsafeName", UnsafeName, {"x"}, {}, "", 0, 2, "Skipped.Unsafe name.\n"},
};

// ---- Runs ------------------------------------------------------------------------

using Param = std::tuple<Edition, StatusCase>;

std::string NameOf(const ::testing::TestParamInfo<Param>& info) {
  return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
}

class ExitStatusTest : public E2ETest, public ::testing::WithParamInterface<Param> {
 protected:
  const Edition& TheEdition() const { return std::get<0>(GetParam()); }
  // The edition's archiver; the English one must be built, the Russian one
  // may be left out of a build.
  std::string Program() const {
    return TheEdition().name == English.name ? RequireProgram(TheEdition().archiver)
                                             : ProgramPath(TheEdition().archiver);
  }
  const StatusCase& Case() const { return std::get<1>(GetParam()); }

  // The case's files in W, where the program runs (an unsafe name that got
  // out would land beside W).
  void Prepare() {
    Dir().MakeDir("W");
    for (const std::string& name : Case().onDisk) Dir().WriteFile("W/" + name, "on disk");
  }

  // Runs `program args` in W as the case says.
  RunResult RunIt(const std::string& program, std::vector<std::string> args) {
    const StatusCase& c = Case();
    RunOptions options{.args = std::move(args), .cwd = Dir().PathOf("W"),
                       .env = {"TMPDIR=" + launcherTmp_.Path()}};
    if (c.key.empty() && c.signal == 0) return Run(program, options);
    options.terminal = true;
    Session s(program, options);
    if (!s.WaitForKeyRead()) {
      ADD_FAILURE() << "no question was asked";
      s.Kill();
    } else if (c.signal != 0) {
      ::kill(-s.Pid(), c.signal);
    } else {
      s.Send(c.key);
    }
    return s.Finish(20);
  }

  void ExpectStatus(const RunResult& r) {
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.status, Case().status) << ::testing::PrintToString(r);
    if (TheEdition().name == English.name) {
      EXPECT_THAT(r.out, HasSubstr(Case().shows));
    }
  }

  TempDir launcherTmp_{"tmp"};
};

bool NeedsATerminal(const StatusCase& c) { return !c.key.empty() || c.signal != 0; }

#define KELVO_SKIP_WITHOUT_TERMINAL()                            \
  if (NeedsATerminal(Case()) && !TerminalAvailable()) GTEST_SKIP() \
      << "no pseudo-terminals here"

class ArchiverStatusTest : public ExitStatusTest {};

TEST_P(ArchiverStatusTest, EndsWithTheStatusOfHowTheRunEnded) {
  KELVO_SKIP_WITHOUT_TERMINAL();
  const std::string program = Program();
  if (program.empty()) GTEST_SKIP() << TheEdition().archiver << " is not built";
  Prepare();
  if (Case().archive != nullptr) Case().archive().WriteTo(Dir().PathOf("W/ARC.KLV"));
  RunResult r = RunIt(program, Case().args);
  ExpectStatus(r);
  // The exit handler's end is the same whatever the status.
  std::vector<std::string> lines = Lines(r.out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().rfind(TheEdition().timeOfWork, 0), 0u) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Cases, ArchiverStatusTest,
                         ::testing::Combine(::testing::Values(English, Russian),
                                            ::testing::ValuesIn(ArchiverCases)),
                         NameOf);

class SelfExtractorStatusTest : public ExitStatusTest {
 protected:
  // The stub image the edition's archiver writes in front of a
  // self-extracting archive: the bytes up to the length its word at offset
  // 18 gives.
  std::string StubImage() {
    TempDir dir("stub");
    dir.WriteFile("P.TXT", "p");
    const std::string program = Program();
    if (program.empty()) return "";
    Run(program, {.args = {"s", "PROBE", "P.TXT"}, .cwd = dir.Path()});
    std::string s = dir.Exists("PROBE.EXE") ? dir.ReadFile("PROBE.EXE") : "";
    if (s.size() < 20 || s.rfind("MZ", 0) != 0) return "";
    size_t length = uint8_t(s[18]) | size_t(uint8_t(s[19])) << 8;
    return s.substr(0, length);
  }
};

TEST_P(SelfExtractorStatusTest, EndsWithTheStatusOfHowTheRunEnded) {
  KELVO_SKIP_WITHOUT_TERMINAL();
  const std::string image = StubImage();
  if (image.empty()) GTEST_SKIP() << "this build writes no self-extractor stub";
  Prepare();
  std::string bytes = image;
  if (Case().archive != nullptr) {
    const ArchiveBuilder archive = Case().archive();
    bytes.append(archive.bytes().begin(), archive.bytes().end());
  }
  Dir().WriteFile("W/ARC.EXE", bytes);
  Dir().SetMode("W/ARC.EXE", 0755);
  // As a shell runs it: the launcher in front of the stub passes the stub's
  // status on.
  std::vector<std::string> args = {"ARC.EXE"};
  args.insert(args.end(), Case().args.begin(), Case().args.end());
  RunResult r = RunIt("/bin/sh", args);
  ExpectStatus(r);
  EXPECT_THAT(r.out, ::testing::EndsWith("\n"));
  EXPECT_EQ(launcherTmp_.List(), std::vector<std::string>{}) << "the launcher left its program";
}

INSTANTIATE_TEST_SUITE_P(Cases, SelfExtractorStatusTest,
                         ::testing::Combine(::testing::Values(English, Russian),
                                            ::testing::ValuesIn(SelfExtractorCases)),
                         NameOf);

}  // namespace
}  // namespace kelvo::e2e
