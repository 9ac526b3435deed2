// Two runs at the same time, as real processes. A run that writes an archive
// holds it (and its new copy) for the whole run, so a second run that would
// write or read it ends at once with a message and changes nothing; runs
// that only read it share it; two runs that race to add to one archive, or
// to move files into it, never damage it nor lose a file; two extractions
// into one directory each use a scratch file of their own.
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/hardening/hardening_fixture.h"

namespace kelvo::hardening {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// The host name of ARC.KLV's new archive while it is written.
const std::string NewArc = "ARC." + TempExtension;

class TwoRunsTest : public HardeningTest {
 protected:
  // A run held at a question on a pseudo-terminal, in Dir() (or in `cwd`).
  std::unique_ptr<e2e::Session> Held(std::vector<std::string> args, const std::string& question,
                                     const std::string& cwd = "") {
    auto s = std::make_unique<e2e::Session>(
        e2e::RequireProgram("kelvo"),
        e2e::RunOptions{.args = std::move(args), .terminal = true,
                        .cwd = cwd.empty() ? Dir().Path() : cwd, .timeout = 60});
    EXPECT_TRUE(s->WaitFor(question));
    return s;
  }
  // A run that found the archive taken: the message, status 196.
  e2e::RunResult Refused(std::vector<std::string> args, const std::string& shown,
                         const std::string& cwd = "") {
    e2e::RunResult r = KelvoEnding(196, std::move(args), cwd);
    EXPECT_THAT(r.out, HasSubstr("Archive [" + shown +
                                 "] is in use by another run of Kelvo.\nTime of work: "));
    return r;
  }
};

#define REQUIRE_TERMINAL() \
  if (!e2e::TerminalAvailable()) GTEST_SKIP() << "no pseudo-terminals here"

const char* const VolumeQuestion = "Volume is full.New volume?";

// A run that writes the archive holds it while it waits at a question: no
// other run writes it, moves files into it, deletes from it, or reads it
// half replaced; each ends at once, saying so, and changes nothing, the
// first run's new archive included.
TEST_F(TwoRunsTest, AWriterHoldsTheArchiveForTheWholeRun) {
  REQUIRE_TERMINAL();
  Dir().WriteFile("A.TXT", Text(3000));
  Dir().WriteFile("F1.DAT", Noise(5000, 1));
  Dir().WriteFile("G.DAT", "g");
  Dir().MakeDir("OUT");
  Kelvo({"a", "ARC", "A.TXT"});
  const std::string before = Dir().ReadFile("ARC.KLV");
  // A 2 KB volume cannot take F1.DAT: the question comes before it is added.
  auto writer = Held({"a", "/v2", "ARC", "F1.DAT"}, VolumeQuestion);
  ASSERT_TRUE(Dir().Exists(NewArc));
  const std::string writing = Dir().ReadFile(NewArc);

  struct Case {
    std::vector<std::string> args;
    bool inOut;  // run in OUT, naming the archive ..\ARC
  } cases[] = {
      {{"a", "ARC", "G.DAT"}, false},     {{"m", "ARC", "G.DAT"}, false},
      {{"u", "ARC", "G.DAT"}, false},     {{"d", "ARC", "A.TXT"}, false},
      {{"l", "ARC"}, false},              {{"t", "ARC"}, false},
      {{"x", "..\\ARC"}, true},           {{"x", "/d", "..\\ARC"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    Refused(c.args, c.inOut ? "..\\ARC.KLV" : "ARC.KLV", c.inOut ? Dir().PathOf("OUT") : "");
    EXPECT_EQ(Dir().ReadFile("ARC.KLV"), before);
    EXPECT_EQ(Dir().ReadFile(NewArc), writing) << "the first run's new archive was touched";
    EXPECT_EQ(Dir().ReadFile("G.DAT"), "g");
    EXPECT_TRUE(Dir().List("OUT").empty());
  }

  writer->Send("n");  // stay in this volume
  e2e::RunResult done = Checked(writer->Finish());
  EXPECT_THAT(done.out, HasSubstr("Added 1 file(s) \n"));
  e2e::RunResult test = Kelvo({"t", "ARC"});
  EXPECT_THAT(test.out, HasSubstr("Tested 2 file(s) \n"));
  EXPECT_TRUE(NoLeftovers());
}

// While an archive is first made there is only its new copy: a second run
// that would make the same archive meets it there and leaves it alone.
TEST_F(TwoRunsTest, TheNewArchiveOfAFirstRunIsItsOwn) {
  REQUIRE_TERMINAL();
  Dir().WriteFile("F1.DAT", Noise(5000, 1));
  Dir().WriteFile("G.DAT", "g");
  auto writer = Held({"a", "/v2", "ARC", "F1.DAT"}, VolumeQuestion);
  ASSERT_TRUE(Dir().Exists(NewArc));
  const std::string writing = Dir().ReadFile(NewArc);
  for (const char* command : {"a", "m"}) {
    SCOPED_TRACE(command);
    Refused({command, "ARC", "G.DAT"}, "ARC.KLV");
    EXPECT_EQ(Dir().ReadFile(NewArc), writing);
    EXPECT_FALSE(Dir().Exists("ARC.KLV"));
    EXPECT_EQ(Dir().ReadFile("G.DAT"), "g");
  }
  writer->Send("n");
  Checked(writer->Finish());
  Dir().MakeDir("CHECK");
  Kelvo({"x", "..\\ARC"}, Dir().PathOf("CHECK"));
  EXPECT_EQ(Dir().List("CHECK"), std::vector<std::string>{"F1.DAT"});
  EXPECT_EQ(Dir().ReadFile("CHECK/F1.DAT"), Noise(5000, 1));
}

// Runs that only read an archive share it; a run that would write it waits
// for none of them and ends at once.
TEST_F(TwoRunsTest, ReadersShareTheArchive) {
  REQUIRE_TERMINAL();
  Dir().WriteFile("A.TXT", Text(3000));
  Dir().WriteFile("G.DAT", "g");
  Kelvo({"a", "ARC", "A.TXT"});
  const std::string before = Dir().ReadFile("ARC.KLV");
  Dir().WriteFile("OUT/A.TXT", "older");
  auto reader = Held({"x", "..\\ARC"}, "File Exist.Overwrite?", Dir().PathOf("OUT"));

  EXPECT_THAT(Kelvo({"l", "ARC"}).out, HasSubstr("\n A.TXT "));
  EXPECT_THAT(Kelvo({"t", "ARC"}).out, HasSubstr("Tested 1 file(s) \n"));
  Refused({"a", "ARC", "G.DAT"}, "ARC.KLV");
  EXPECT_EQ(Dir().ReadFile("ARC.KLV"), before);

  reader->Send("y");
  Checked(reader->Finish());
  EXPECT_EQ(Dir().ReadFile("OUT/A.TXT"), Text(3000));
}

// A self-extracting archive that a run is writing anew is not read by the
// archive itself meanwhile either; it says so in its own words.
TEST_F(TwoRunsTest, ASelfExtractingArchiveBeingRewrittenIsNotRead) {
  REQUIRE_TERMINAL();
  Dir().WriteFile("A.TXT", Text(3000));
  Kelvo({"s", "ARC", "A.TXT"});
  if (Dir().ReadFile("ARC.EXE").rfind("MZ", 0) != 0)
    GTEST_SKIP() << "this build writes no self-extractor stub";
  Dir().WriteFile("OUT/A.TXT", "older");
  Dir().MakeDir("TMP");
  Dir().MakeDir("LIST");
  auto mover = Held({"x", "/d", "..\\ARC.EXE"}, "File Exist.Overwrite?", Dir().PathOf("OUT"));
  e2e::RunResult r = Checked(
      Run("/bin/sh", {.args = {Dir().PathOf("ARC.EXE"), "l"}, .cwd = Dir().PathOf("LIST"),
                      .env = {"TMPDIR=" + Dir().PathOf("TMP")}}),
      196);
  EXPECT_THAT(r.out, HasSubstr("The archive is in use by another run of Kelvo.\n"));
  mover->Send("y");
  Checked(mover->Finish());
}

// The race of the report: two runs add to one archive, or move files into
// it, at the same moment, with the archive there or not yet. Every time,
// each run either did all its work or ended with the message having done
// none; the archive holds every entry of the runs that did, readable; a
// moved file is either still on disk or in the archive.
TEST_F(TwoRunsTest, RacesOfTwoAddsAndTwoMoves) {
  const std::string kelvo = e2e::RequireProgram("kelvo");
  auto contents = [](const std::string& name) {
    return Noise(30000 + 977 * size_t(name[1] - '0'), uint32_t(name[0]) * 100 + uint32_t(name[1]));
  };
  for (const char* command : {"a", "m"}) {
    for (bool existing : {true, false}) {
      for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(std::string(command) + (existing ? " to an archive" : " to no archive") +
                     ", round " + std::to_string(round));
        e2e::TempDir dir("race");
        std::set<std::string> expected;
        if (existing) {
          dir.WriteFile("A.TXT", Text(2000));
          Checked(e2e::Run(kelvo, {.args = {"a", "ARC", "A.TXT"}, .cwd = dir.Path()}));
          expected.insert("A.TXT");
        }
        for (char group : {'F', 'G'})
          for (char digit = '0'; digit <= '9'; ++digit) {
            std::string name = std::string(1, group) + digit + ".DAT";
            dir.WriteFile(name, contents(name));
          }
        e2e::Session f(kelvo, {.args = {command, "ARC", "F*.DAT"}, .cwd = dir.Path()});
        e2e::Session g(kelvo, {.args = {command, "ARC", "G*.DAT"}, .cwd = dir.Path()});
        const e2e::RunResult results[] = {Checked(f.Finish(), std::nullopt),
                                          Checked(g.Finish(), std::nullopt)};
        int done = 0;
        for (int i = 0; i < 2; ++i) {
          const e2e::RunResult& r = results[i];
          if (r.status == 196) {
            EXPECT_THAT(r.out, HasSubstr("Archive [ARC.KLV] is in use by another run of Kelvo."));
            continue;
          }
          EXPECT_EQ(r.status, 0) << r.out;
          ++done;
          for (char digit = '0'; digit <= '9'; ++digit)
            expected.insert(std::string(1, i == 0 ? 'F' : 'G') + digit + ".DAT");
        }
        EXPECT_GE(done, 1);
        dir.MakeDir("CHECK");
        Checked(e2e::Run(kelvo, {.args = {"x", "..\\ARC"}, .cwd = dir.PathOf("CHECK")}));
        std::vector<std::string> inArchive = dir.List("CHECK");
        EXPECT_EQ(std::set<std::string>(inArchive.begin(), inArchive.end()), expected);
        for (const std::string& name : inArchive) {
          if (name != "A.TXT") {
            EXPECT_TRUE(dir.ReadFile("CHECK/" + name) == contents(name)) << name << " is wrong";
          }
        }
        if (std::string(command) == "m") {
          // Every file is on disk, or else in the archive.
          for (char group : {'F', 'G'})
            for (char digit = '0'; digit <= '9'; ++digit) {
              std::string name = std::string(1, group) + digit + ".DAT";
              bool onDisk = dir.Exists(name);
              EXPECT_NE(onDisk, expected.count(name) == 1) << name;
              if (onDisk) {
                EXPECT_TRUE(dir.ReadFile(name) == contents(name)) << name << " changed";
              }
            }
        }
        for (const std::string& name : dir.ListTree())
          EXPECT_EQ(name.find(TempExtension), std::string::npos) << "left behind: " << name;
      }
    }
  }
}

// A new archive left under its temporary name by a run that was killed
// (nobody holds its lock) is no reason to stop: it is replaced.
TEST_F(TwoRunsTest, ALeftoverOfAKilledRunIsReplaced) {
  Dir().WriteFile("A.TXT", Text(3000));
  Dir().WriteFile(NewArc, "half an archive of a run that was killed");
  Kelvo({"a", "ARC", "A.TXT"});
  EXPECT_FALSE(Dir().Exists(NewArc));
  EXPECT_THAT(Kelvo({"t", "ARC"}).out, HasSubstr("Tested 1 file(s) \n"));
}

// Two extractions of different archives into one directory at once: each
// restores its entries through a scratch file of its own, so every file gets
// its own contents.
TEST_F(TwoRunsTest, TwoExtractionsIntoOneDirectory) {
  const std::string kelvo = e2e::RequireProgram("kelvo");
  auto contents = [](char group, int i) { return Noise(200000 + size_t(i) * 1000, uint32_t(group * 16 + i)); };
  for (char group : {'A', 'B'}) {
    std::vector<std::string> args = {"a", std::string(1, group)};
    for (int i = 0; i < 10; ++i) {
      std::string name = std::string(1, group) + std::to_string(i) + ".BIN";
      Dir().WriteFile("SRC/" + name, contents(group, i));
      args.push_back(name);
    }
    Checked(Run(kelvo, {.args = args, .cwd = Dir().PathOf("SRC")}));
  }
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::string out = "OUT" + std::to_string(round);
    Dir().MakeDir(out);
    e2e::Session a(kelvo, {.args = {"x", "/y", "..\\SRC\\A"}, .cwd = Dir().PathOf(out)});
    e2e::Session b(kelvo, {.args = {"x", "/y", "..\\SRC\\B"}, .cwd = Dir().PathOf(out)});
    for (e2e::Session* s : {&a, &b}) {
      e2e::RunResult r = Checked(s->Finish());
      EXPECT_THAT(r.out, HasSubstr("Extracted 10 file(s) \n"));
    }
    EXPECT_EQ(Dir().List(out).size(), 20u);
    for (char group : {'A', 'B'})
      for (int i = 0; i < 10; ++i) {
        std::string name = std::string(1, group) + std::to_string(i) + ".BIN";
        EXPECT_TRUE(Dir().ReadFile(out + "/" + name) == contents(group, i))
            << name << " has the wrong contents";
      }
  }
}

// An archive named with the new archive's extension would be its own new
// copy: the commands that rewrite it refuse, and it stays as it was.
TEST_F(TwoRunsTest, AnArchiveNamedAsItsNewCopyIsNeverWrittenOver) {
  Dir().WriteFile("A.TXT", Text(3000));
  Dir().WriteFile("B.TXT", "b");
  Kelvo({"a", "X", "A.TXT"});
  const std::string named = "X." + TempExtension;
  fs::rename(Dir().PathOf("X.KLV"), Dir().PathOf(named));
  const std::string before = Dir().ReadFile(named);
  Dir().MakeDir("OUT");
  struct Case {
    std::vector<std::string> args;
    bool inOut;
  } cases[] = {
      {{"a", named, "B.TXT"}, false},
      {{"m", named, "B.TXT"}, false},
      {{"d", named, "A.TXT"}, false},
      {{"x", "/d", "..\\" + named, "A.TXT"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    e2e::RunResult r = KelvoEnding(198, c.args, c.inOut ? Dir().PathOf("OUT") : "");
    EXPECT_THAT(r.out, HasSubstr("Archive [" + std::string(c.inOut ? "..\\" : "") + named +
                                 "] has the extension of a new archive; rename it.\n"));
    EXPECT_EQ(Dir().ReadFile(named), before);
    EXPECT_EQ(Dir().ReadFile("B.TXT"), "b");
  }
  EXPECT_THAT(Kelvo({"t", named}).out, HasSubstr("Tested 1 file(s) \n"));
}

// A name of the most characters a name holds has no room for an extension:
// the default one and the new archive's are both cut away, so the archive
// would again be its own new copy. It is refused in the same way, and what
// it holds stays.
TEST_F(TwoRunsTest, AnArchiveNameWithNoRoomForItsNewCopysExtensionIsNeverWrittenOver) {
  const std::string name(255, 'A');
  Dir().WriteFile("X.TXT", "x");
  Dir().WriteFile("Y.TXT", "y");
  // Such an archive cannot be made (the first run would already be its own
  // new copy), only renamed to that name.
  KelvoEnding(198, {"a", name, "Y.TXT"});
  EXPECT_FALSE(Dir().Exists(name));
  Kelvo({"a", "SHORT", "Y.TXT"});
  fs::rename(Dir().PathOf("SHORT.KLV"), Dir().PathOf(name));
  const std::string before = Dir().ReadFile(name);
  for (const char* command : {"a", "m", "u"}) {
    SCOPED_TRACE(command);
    KelvoEnding(198, {command, name, "X.TXT"});
    EXPECT_EQ(Dir().ReadFile(name), before);
    EXPECT_EQ(Dir().ReadFile("X.TXT"), "x");
  }
  EXPECT_THAT(Kelvo({"t", name}).out, HasSubstr("Tested 1 file(s) \n"));
}

}  // namespace
}  // namespace kelvo::hardening
