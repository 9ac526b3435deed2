// The host layer for several threads: how many threads a run's work may use,
// a break seen by workers but ending the run only from the run's own
// thread, and handles (and views of one) used from several threads.
#include <sched.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/dos.h"
#include "platform/run_error.h"
#include "scratch.h"

namespace kelvo::dos {
namespace {

int AffinityCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  EXPECT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
  int n = CPU_COUNT(&set);
  return n > MaxWorkThreads ? MaxWorkThreads : n;
}

TEST(WorkThreads, TheVariableSetsThemWithinItsRangeAndAnythingElseGivesTheCores) {
  const int cores = AffinityCores();
  struct Case {
    const char* value;  // nullptr: unset
    int expected;       // 0: the cores
  };
  const Case cases[] = {{nullptr, 0}, {"1", 1},  {"2", 2},   {"16", 16}, {"64", 64},
                        {"0", 0},     {"65", 0}, {"", 0},    {"-2", 0},  {"3x", 0},
                        {" 3", 0},    {"abc", 0}, {"0016", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    if (c.value) {
      setenv("KELVO_THREADS", c.value, 1);
    } else {
      unsetenv("KELVO_THREADS");
    }
    EXPECT_EQ(WorkThreads(), c.expected != 0 ? c.expected : cores);
  }
  unsetenv("KELVO_THREADS");
}

TEST(WorkThreads, TheCoresAreThoseOfTheAffinityMask) {
  // In a child, so that the test runner keeps its own mask.
  test::ChildResult child = test::RunChild(
      [] {
        unsetenv("KELVO_THREADS");
        cpu_set_t all;
        CPU_ZERO(&all);
        if (sched_getaffinity(0, sizeof all, &all) != 0) return 1;
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
          if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &one);
            break;
          }
        }
        if (sched_setaffinity(0, sizeof one, &one) != 0) return 2;
        return WorkThreads() == 1 ? 0 : 3;
      },
      "");
  EXPECT_EQ(child.status, 0) << child.output;
}

TEST(Breaks, AWorkerSeesTheBreakAndOnlyTheRunsThreadEndsTheRun) {
  test::ChildResult child = test::RunChild(
      [] {
        InstallBreakHandlers();
        if (BreakPending()) return 1;
        raise(SIGINT);
        int workerSaw = 0;
        std::thread worker([&] {
          MarkWorkerThread();
          try {
            CheckBreak();  // never ends the run from here
          } catch (const RunErrorSignal&) {
            workerSaw = 2;
            return;
          }
          workerSaw = BreakPending() ? 1 : 3;
        });
        worker.join();
        if (workerSaw != 1) return 10 + workerSaw;
        try {
          CheckBreak();
          return 4;
        } catch (const RunErrorSignal& e) {
          if (e.code != 255) return 5;
        }
        // Once only; and the workers still see that the run is ending.
        CheckBreak();
        if (!BreakPending()) return 6;
        EnableBreak();
        return BreakPending() ? 7 : 0;
      },
      "");
  EXPECT_EQ(child.status, 0) << child.output;
}

using Views = test::ScratchDir;

TEST_F(Views, AViewReadsTheSameFileFromItsOwnPositionAndNeverMovesTheHandle) {
  std::string bytes;
  for (int i = 0; i < 300000; ++i) bytes += char((i * 7 + i / 251) & 0xFF);
  test::WriteFile("DATA.BIN", bytes);
  Handle h = OpenRead("DATA.BIN");
  ASSERT_NE(h, NoHandle);
  char first[10];
  ASSERT_EQ(Read(h, first, 10), 10);
  // The view starts where the handle is, and reads on from there.
  Handle view = OpenView(h);
  ASSERT_NE(view, NoHandle);
  EXPECT_EQ(Position(view), 10);
  char piece[100];
  ASSERT_EQ(Read(view, piece, 100), 100);
  EXPECT_EQ(std::string(piece, 100), bytes.substr(10, 100));
  ASSERT_TRUE(Seek(view, 123456));
  ASSERT_EQ(Read(view, piece, 100), 100);
  EXPECT_EQ(std::string(piece, 100), bytes.substr(123456, 100));
  // A large read past what the view reads ahead.
  std::string large(100000, '\0');
  ASSERT_TRUE(Seek(view, 150000));
  ASSERT_EQ(Read(view, large.data(), large.size()), long(large.size()));
  EXPECT_EQ(large, bytes.substr(150000, large.size()));
  // The handle itself is where it was, and reads on from there.
  EXPECT_EQ(Position(h), 10);
  char next[10];
  ASSERT_EQ(Read(h, next, 10), 10);
  EXPECT_EQ(std::string(next, 10), bytes.substr(10, 10));
  // At the end of the file: fewer bytes, then none; a view is never written.
  ASSERT_TRUE(Seek(view, int64_t(bytes.size()) - 5));
  EXPECT_EQ(Read(view, piece, 100), 5);
  EXPECT_EQ(Read(view, piece, 100), 0);
  EXPECT_EQ(Write(view, piece, 1), -1);
  EXPECT_TRUE(Close(view));
  // The handle survives its view's end; a device or no handle has no view.
  ASSERT_EQ(Read(h, next, 10), 10);
  EXPECT_EQ(std::string(next, 10), bytes.substr(20, 10));
  EXPECT_EQ(OpenView(NoHandle), NoHandle);
  Handle nul = OpenRead("NUL");
  EXPECT_EQ(OpenView(nul), NoHandle);
  Close(nul);

  // The file is the one the handle is open on, whatever its name is now.
  ASSERT_EQ(std::rename("DATA.BIN", "OTHER.BIN"), 0);
  test::WriteFile("DATA.BIN", "not the same");
  Handle renamed = OpenView(h);
  ASSERT_NE(renamed, NoHandle);
  ASSERT_TRUE(Seek(renamed, 0));
  ASSERT_EQ(Read(renamed, piece, 10), 10);
  EXPECT_EQ(std::string(piece, 10), bytes.substr(0, 10));
  Close(renamed);

  // Views of one handle read at once from several threads.
  std::vector<std::thread> readers;
  std::vector<int> wrong(8, 0);
  for (int t = 0; t < 8; ++t) {
    readers.emplace_back([&, t] {
      Handle mine = OpenView(h);
      if (mine == NoHandle) {
        ++wrong[size_t(t)];
        return;
      }
      std::vector<char> part(4093);
      for (int64_t pos = t * 517; pos + 4093 <= int64_t(bytes.size()); pos += 8 * 4093) {
        if (!Seek(mine, pos) || Read(mine, part.data(), part.size()) != long(part.size()) ||
            std::string(part.data(), part.size()) != bytes.substr(size_t(pos), part.size()))
          ++wrong[size_t(t)];
      }
      Close(mine);
    });
  }
  for (std::thread& r : readers) r.join();
  for (int t = 0; t < 8; ++t) EXPECT_EQ(wrong[size_t(t)], 0) << t;
  EXPECT_TRUE(Close(h));
}

using ManyHandles = test::ScratchDir;

TEST_F(ManyHandles, HandlesOfDifferentFilesWorkFromDifferentThreadsAtOnce) {
  constexpr int Threads = 8;
  std::vector<std::thread> workers;
  std::vector<int> wrong(Threads, 0);
  for (int t = 0; t < Threads; ++t) {
    workers.emplace_back([&, t] {
      for (int round = 0; round < 40; ++round) {
        std::string name = "F" + std::to_string(t) + "-" + std::to_string(round) + ".TMP";
        std::string contents(size_t(1000 + round * 97 + t), char('a' + t));
        Handle out = Create(name);
        if (out == NoHandle || Write(out, contents.data(), contents.size()) != long(contents.size()) ||
            !Close(out)) {
          ++wrong[size_t(t)];
          continue;
        }
        Handle in = OpenRead(name);
        std::string back(contents.size(), '\0');
        if (in == NoHandle || Read(in, back.data(), back.size()) != long(back.size()) ||
            back != contents || !Close(in) || !Delete(name))
          ++wrong[size_t(t)];
      }
    });
  }
  for (std::thread& w : workers) w.join();
  for (int t = 0; t < Threads; ++t) EXPECT_EQ(wrong[size_t(t)], 0) << t;
}

}  // namespace
}  // namespace kelvo::dos
