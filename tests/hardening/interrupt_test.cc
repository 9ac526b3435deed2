// Breaks at random moments of add, delete, extract, test and of a
// self-extracting archive, by SIGINT and by SIGTERM. A run that was broken off
// must say "Program canceled." (the self-extractor: "Run-Time error # 255."),
// end with status 255 and give the terminal back as it found it, and leave the
// old archive byte for byte, no new archive under its temporary name, no
// scratch file and no partial file under an entry's name. The moments are
// fractions of the time an unbroken run of the same command takes here, so
// they fall inside the run on fast and slow (sanitizer) builds alike; the
// seed of the fractions is printed.
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <csignal>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/archive/archive_builder.h"
#include "tests/hardening/hardening_fixture.h"

namespace kelvo::hardening {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

// Files shared by the cases of one test process, each made when a case first
// needs it: ARC.KLV (a large file that does not compress and a large text),
// ARC.EXE (the same, self-extracting), MANY.KLV (many small entries),
// NEW.BIN (a file to add), TREE (a directory of files that worker threads
// code at the same time) and TREE.KLV (its files, restored at the same
// time).
class Material {
 public:
  // The file, made if need be; false when it cannot be made here.
  bool Make(const std::string& name) {
    if (dir_.Exists(name)) return true;
    if (name == "NEW.BIN") {
      dir_.WriteFile(name, Noise(8 << 20, 22));
    } else if (name == "TREE") {
      for (int i = 0; i < TreeFiles; ++i)
        dir_.WriteFile("TREE/" + TreeFile(i), i % 2 ? Text(768 << 10) : Noise(768 << 10, 30 + i));
    } else if (name == "TREE.KLV") {
      Make("TREE");
      e2e::Run(e2e::RequireProgram("kelvo"),
               {.args = {"a", "../TREE"}, .cwd = dir_.PathOf("TREE"), .timeout = 300});
    } else if (name == "ARC.KLV" || name == "ARC.EXE") {
      if (name == "ARC.EXE") {
        // Only when this build writes the stub: a small one shows it.
        dir_.WriteFile("S.TXT", "small");
        Kelvo({"s", "PROBE", "S.TXT"});
        if (dir_.ReadFile("PROBE.EXE").rfind("MZ", 0) != 0) return false;
      }
      if (!dir_.Exists("BIG.BIN")) {
        dir_.WriteFile("BIG.BIN", Noise(8 << 20, 21));
        dir_.WriteFile("T.TXT", Text(8 << 20));
      }
      Kelvo({name == "ARC.EXE" ? "s" : "a", "ARC", "BIG.BIN", "T.TXT"});
    } else if (name == "MANY.KLV") {
      // Many small entries, so that a delete, which only copies, runs long
      // enough to be broken into.
      testing::ArchiveBuilder many;
      many.Header();
      for (int i = 0; i < 20000; ++i) {
        char entry[16];
        std::snprintf(entry, sizeof entry, "F%05d.TXT", i);
        many.Stored(entry, "entry " + std::to_string(i));
      }
      many.WriteTo(dir_.PathOf(name));
    }
    return dir_.Exists(name);
  }
  void CopyTo(const std::string& name, const e2e::TempDir& to) {
    ASSERT_TRUE(Make(name)) << name;
    fs::copy(dir_.PathOf(name), to.PathOf(name),
             fs::copy_options::overwrite_existing | fs::copy_options::recursive);
  }

  static constexpr int TreeFiles = 24;
  static std::string TreeFile(int i) {
    char name[16];
    std::snprintf(name, sizeof name, "P%02d.%s", i, i % 2 ? "TXT" : "BIN");
    return name;
  }
  std::string Read(const std::string& name) const { return dir_.ReadFile(name); }

 private:
  void Kelvo(std::vector<std::string> args) {
    e2e::Run(e2e::RequireProgram("kelvo"), {.args = std::move(args), .cwd = dir_.Path(),
                                             .timeout = 300});
  }
  e2e::TempDir dir_{"material"};
};

struct Command {
  const char* name;
  std::vector<std::string> args;  // run in the case's directory
  std::string archive;            // the archive it works on
  bool sfx = false;               // run the archive itself instead of kelvo
  // What a broken-off run says: the self-extractor reports the break as its
  // run-time error 255 and has no time line.
  std::string canceled = "Program canceled.\nTime of work: ";
};

struct BreakCase {
  Command command;
  int signal;
  // KELVO_THREADS for the run; 0: the threads the program takes itself.
  int threads = 0;
};

void PrintTo(const BreakCase& c, std::ostream* os) {
  *os << c.command.name << (c.signal == SIGINT ? "Int" : "Term");
  if (c.threads != 0) *os << c.threads << (c.threads == 1 ? "Thread" : "Threads");
}

class BreakTest : public HardeningTest, public ::testing::WithParamInterface<BreakCase> {
 protected:
  static void SetUpTestSuite() { material_ = std::make_unique<Material>(); }
  static void TearDownTestSuite() { material_.reset(); }

  // The case's directory as the command expects it.
  void Prepare(const e2e::TempDir& dir, const Command& c) {
    material_->CopyTo(c.archive, dir);
    if (c.sfx) dir.SetMode(c.archive, 0755);
    if (c.args[0] == "a") material_->CopyTo(c.args.back() == "NEW.BIN" ? "NEW.BIN" : "TREE", dir);
  }
  static std::vector<std::string> Env(const BreakCase& c) {
    if (c.threads == 0) return {};
    return {"KELVO_THREADS=" + std::to_string(c.threads)};
  }
  // A self-extracting archive is run as a shell runs it: its launcher is a
  // script without a "#!" line, which a shell runs itself.
  std::string Program(const Command& c) {
    return c.sfx ? std::string("/bin/sh") : e2e::RequireProgram("kelvo");
  }
  std::vector<std::string> Args(const Command& c, const e2e::TempDir& dir) {
    std::vector<std::string> args = c.args;
    if (c.sfx) args.insert(args.begin(), dir.PathOf(c.archive));
    return args;
  }

  static std::unique_ptr<Material> material_;
};

std::unique_ptr<Material> BreakTest::material_;

// No scratch file, no new archive; files of entry names are whole.
::testing::AssertionResult Clean(const e2e::TempDir& dir, Material& m) {
  for (const std::string& name : dir.ListTree()) {
    if (name.find(ScratchStart) != std::string::npos || name.find(TempExtension) != std::string::npos)
      return ::testing::AssertionFailure() << "left behind: " << name;
    if ((name == "BIG.BIN" || name == "T.TXT") && m.Make("ARC.KLV"))
      if (dir.ReadFile(name) != m.Read(name))
        return ::testing::AssertionFailure() << "partial file: " << name;
    if (name.size() == 7 && name[0] == 'P' && m.Make("TREE"))
      if (dir.ReadFile(name) != m.Read("TREE/" + name))
        return ::testing::AssertionFailure() << "partial file: " << name;
  }
  return ::testing::AssertionSuccess();
}

TEST_P(BreakTest, AtRandomMoments) {
  const BreakCase& c = GetParam();
  const bool terminal = e2e::TerminalAvailable();
  if (!material_->Make(c.command.archive))
    GTEST_SKIP() << "this build writes self-extracting archives without the stub";

  // How long an unbroken run takes.
  double full = 0;
  {
    e2e::TempDir dir;
    Prepare(dir, c.command);
    auto start = std::chrono::steady_clock::now();
    e2e::RunResult r = Checked(Run(Program(c.command),
                                   {.args = Args(c.command, dir), .terminal = terminal,
                                    .cwd = dir.Path(), .timeout = 120, .env = Env(c)}));
    full = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_THAT(r.out, Not(HasSubstr(c.command.canceled)));
  }

  const unsigned seed = std::random_device()();
  SCOPED_TRACE("seed " + std::to_string(seed) + ", unbroken run " + std::to_string(full) + " s");
  std::mt19937 rng(seed);
  int canceled = 0;
  // Runs on several threads last a few tens of milliseconds and vary with
  // the machine's load, so every break may miss them: then further moments
  // are tried, early in the run, until one falls inside it (at most ten).
  std::vector<double> slots = {0.1, 0.25, 0.4, 0.55, 0.7};
  for (size_t i = 0; i < slots.size(); ++i) {
    if (i + 1 == slots.size() && canceled == 0 && slots.size() < 15) slots.push_back(0.05);
    const double slot = slots[i];
    // A moment somewhere in the slot (an unbroken run includes the time to
    // start and reap the program, so the last moments may come too late).
    double moment = full * (slot + std::uniform_real_distribution<double>(0, 0.15)(rng));
    SCOPED_TRACE("break after " + std::to_string(moment) + " s");
    e2e::TempDir dir;
    Prepare(dir, c.command);
    const std::string& archive = c.command.archive;
    const std::string before = dir.ReadFile(archive);
    // A self-extracting archive starts as a small launcher that unpacks and
    // runs the self-extractor from a temporary place: here, TMP of the case.
    std::vector<std::string> env = Env(c);
    if (c.command.sfx) {
      dir.MakeDir("TMP");
      env.push_back("TMPDIR=" + dir.PathOf("TMP"));
    }
    e2e::Session s(Program(c.command), {.args = Args(c.command, dir), .terminal = terminal,
                                        .cwd = dir.Path(), .timeout = 120, .env = env});
    s.Sleep(moment);
    // To the program's process group, as a break from the keyboard goes,
    // and straight, since the program may have ended a moment ago.
    if (::kill(-s.Pid(), c.signal) != 0) ::kill(s.Pid(), c.signal);
    e2e::RunResult r = s.Finish();
    EXPECT_FALSE(r.timedOut);
    EXPECT_TRUE(Clean(dir, *material_));
    if (c.command.sfx) {
      EXPECT_EQ(dir.List("TMP"), std::vector<std::string>{}) << "the launcher left its program";
      std::filesystem::remove_all(dir.PathOf("TMP"));
    }
    if (r.signal == c.signal && r.out.empty()) {
      // Ended by the signal itself: it came before the program had started
      // (before its break handler was installed). Nothing may have changed.
      EXPECT_EQ(dir.ReadFile(archive), before);
      continue;
    }
    if (c.command.sfx && r.out.empty()) {
      // The break came before the self-extractor ran (its launcher ends with
      // 255), or before it could take breaks (the launcher passes on the
      // shell's status of a program ended by that signal).
      EXPECT_THAT(r.status, ::testing::AnyOf(255, 128 + c.signal));
      EXPECT_EQ(dir.ReadFile(archive), before);
      continue;
    }
    const bool brokenOff = r.out.find(c.command.canceled) != std::string::npos;
    Checked(r, brokenOff ? 255 : 0);
    if (!brokenOff) continue;  // it had ended
    ++canceled;
    EXPECT_EQ(dir.ReadFile(archive), before);
    if (terminal) {
      EXPECT_TRUE(r.terminalCooked);
    }
  }
  EXPECT_GE(canceled, 1) << "no break fell inside the run";
}

// The self-extracting archive's launcher unpacks the self-extractor into a
// temporary file and removes it on every way out. Breaks all through a short
// run, its end included (where the removal itself runs), must never leave
// that file behind.
TEST_F(HardeningTest, SelfExtractorLauncherLeavesNothingAfterABreak) {
  Dir().WriteFile("A.BIN", Noise(200000, 30));
  Kelvo({"s", "ARC", "A.BIN"});
  if (Dir().ReadFile("ARC.EXE").rfind("MZ", 0) != 0)
    GTEST_SKIP() << "this build writes no self-extractor stub";
  auto once = [&](double moment) {
    e2e::TempDir out("out");
    e2e::TempDir tmp("tmp");
    e2e::Session s("/bin/sh", {.args = {Dir().PathOf("ARC.EXE"), "x"}, .cwd = out.Path(),
                               .timeout = 60, .env = {"TMPDIR=" + tmp.Path()}});
    if (moment >= 0) {
      s.Sleep(moment);
      if (::kill(-s.Pid(), SIGINT) != 0) ::kill(s.Pid(), SIGINT);
    }
    e2e::RunResult r = s.Finish();
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(tmp.List(), std::vector<std::string>{}) << "after a break at " << moment << " s";
  };
  auto start = std::chrono::steady_clock::now();
  once(-1);
  const double full = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const unsigned seed = std::random_device()();
  SCOPED_TRACE("seed " + std::to_string(seed) + ", unbroken run " + std::to_string(full) + " s");
  std::mt19937 rng(seed);
  for (int i = 0; i < 60 && !HasFailure(); ++i)
    once(full * std::uniform_real_distribution<double>(0, 1.2)(rng));
}

const Command Add{"Add", {"a", "ARC", "NEW.BIN"}, "ARC.KLV"};
const Command Delete{"Delete", {"d", "MANY", "F00000.TXT"}, "MANY.KLV"};
const Command Extract{"Extract", {"e", "/y", "ARC"}, "ARC.KLV"};
const Command Test{"Test", {"t", "ARC"}, "ARC.KLV"};
// Many files coded, restored or tested at once by worker threads.
// (Adding takes ten of the tree's files, restoring all of them: runs of
// about the same length.)
const Command AddTree{"AddTree", {"a", "ARC", "TREE/P0?.*"}, "ARC.KLV"};
const Command ExtractTree{"ExtractTree", {"e", "/y", "TREE"}, "TREE.KLV"};
const Command TestTree{"TestTree", {"t", "TREE"}, "TREE.KLV"};
const Command SelfExtract{"SelfExtract", {"x"}, "ARC.EXE", true, "Run-Time error # 255.\n"};

INSTANTIATE_TEST_SUITE_P(Commands, BreakTest,
                         ::testing::Values(BreakCase{Add, SIGINT}, BreakCase{Add, SIGTERM},
                                           BreakCase{Add, SIGTERM, 1},
                                           BreakCase{Delete, SIGINT}, BreakCase{Delete, SIGTERM},
                                           BreakCase{Extract, SIGINT}, BreakCase{Extract, SIGTERM},
                                           BreakCase{Test, SIGINT}, BreakCase{Test, SIGTERM},
                                           BreakCase{SelfExtract, SIGINT},
                                           BreakCase{SelfExtract, SIGTERM},
                                           BreakCase{AddTree, SIGINT, 1}, BreakCase{AddTree, SIGINT, 4},
                                           BreakCase{AddTree, SIGTERM, 16},
                                           BreakCase{ExtractTree, SIGINT, 1},
                                           BreakCase{ExtractTree, SIGINT, 4},
                                           BreakCase{ExtractTree, SIGTERM, 16},
                                           BreakCase{TestTree, SIGINT, 4},
                                           BreakCase{Extract, SIGINT, 3}),
                         [](const ::testing::TestParamInfo<BreakCase>& info) {
                           return ::testing::PrintToString(info.param);
                         });

}  // namespace
}  // namespace kelvo::hardening
