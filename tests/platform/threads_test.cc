// The host layer for several threads: how many threads a run's work may use,
// a break seen by workers but ending the run only from the run's own
// thread, and positioned reads of one handle from several threads.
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

using PositionedReads = test::ScratchDir;

TEST_F(PositionedReads, ReadAtLeavesThePositionAndSeveralThreadsReadOneHandle) {
  std::string bytes;
  for (int i = 0; i < 300000; ++i) bytes += char((i * 7 + i / 251) & 0xFF);
  test::WriteFile("DATA.BIN", bytes);
  Handle h = OpenRead("DATA.BIN");
  ASSERT_NE(h, NoHandle);
  // The handle's own reads keep going where they were, read-ahead and all.
  char first[10];
  ASSERT_EQ(Read(h, first, 10), 10);
  char at[100];
  ASSERT_EQ(ReadAt(h, 123456, at, 100), 100);
  EXPECT_EQ(std::string(at, 100), bytes.substr(123456, 100));
  EXPECT_EQ(Position(h), 10);
  char next[10];
  ASSERT_EQ(Read(h, next, 10), 10);
  EXPECT_EQ(std::string(next, 10), bytes.substr(10, 10));
  // At the end of the file: fewer bytes, then none; a bad position fails.
  EXPECT_EQ(ReadAt(h, int64_t(bytes.size()) - 5, at, 100), 5);
  EXPECT_EQ(ReadAt(h, int64_t(bytes.size()), at, 100), 0);
  EXPECT_EQ(ReadAt(h, -1, at, 100), -1);
  EXPECT_EQ(ReadAt(NoHandle, 0, at, 100), -1);

  std::vector<std::thread> readers;
  std::vector<int> wrong(8, 0);
  for (int t = 0; t < 8; ++t) {
    readers.emplace_back([&, t] {
      std::vector<char> piece(4093);
      for (int64_t pos = t * 517; pos + 4093 <= int64_t(bytes.size()); pos += 8 * 4093) {
        if (ReadAt(h, pos, piece.data(), piece.size()) != long(piece.size()) ||
            std::string(piece.data(), piece.size()) != bytes.substr(size_t(pos), piece.size()))
          ++wrong[size_t(t)];
      }
    });
  }
  for (std::thread& r : readers) r.join();
  for (int t = 0; t < 8; ++t) EXPECT_EQ(wrong[size_t(t)], 0) << t;
  EXPECT_TRUE(Close(h));
}

TEST_F(PositionedReads, HandlesOfDifferentFilesWorkFromDifferentThreadsAtOnce) {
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
