// The pool of worker threads when it wakes a thread only for a backlog: every
// job of a burst is run, and a job its giver is about to wait for is started
// even while every thread awake is busy with a long one.
#include "lib/work_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace kelvo {
namespace {

using namespace std::chrono_literals;

// Waits (up to 10 s) until `done` holds.
template <typename Done>
bool Eventually(Done done) {
  const auto until = std::chrono::steady_clock::now() + 10s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

TEST(WorkPoolBacklog, EveryJobOfABurstIsRun) {
  std::atomic<int> ran{0};
  WorkPool pool(4, WorkPool::Waking::Backlog);
  for (int i = 0; i < 500; ++i) pool.Submit([&ran](int) { ++ran; });
  EXPECT_TRUE(Eventually([&] { return ran.load() == 500; })) << ran.load() << " of 500";
}

TEST(WorkPoolBacklog, AJobWaitedForStartsBesideALongOne) {
  std::atomic<bool> longStarted{false}, release{false}, shortDone{false};
  WorkPool pool(3, WorkPool::Waking::Backlog);
  pool.Submit([&](int) {
    longStarted = true;
    while (!release) std::this_thread::yield();
  });
  ASSERT_TRUE(Eventually([&] { return longStarted.load(); }));
  // One job waiting and one thread awake: nobody else is woken for it until
  // its giver says it waits.
  pool.Submit([&](int) { shortDone = true; });
  pool.Hurry();
  EXPECT_TRUE(Eventually([&] { return shortDone.load(); }));
  release = true;
}

}  // namespace
}  // namespace kelvo
