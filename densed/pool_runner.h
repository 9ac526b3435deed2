// Task runners over threads of their own, for programs and tests that have
// no pool of their own to lend the parallel encoder and decoder: a fixed set
// of threads taking tasks from a queue, and a runner that runs each task at
// once on the calling thread. The codec itself starts no threads.
#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "densed/parallel_encoder.h"

namespace kelvo {

class PoolRunner final : public DensedTaskRunner {
 public:
  explicit PoolRunner(unsigned threads) {
    for (unsigned k = 0; k < threads; ++k) threads_.emplace_back([this] { Serve(); });
  }
  ~PoolRunner() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
  }
  PoolRunner(const PoolRunner&) = delete;
  PoolRunner& operator=(const PoolRunner&) = delete;

  void Run(std::function<void()> task) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      queue_.push_back(std::move(task));
    }
    wake_.notify_one();
  }

 private:
  // Takes tasks until the runner is going and the queue is empty.
  void Serve() {
    for (;;) {
      std::function<void()> task;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [&] { return stop_ || !queue_.empty(); });
        if (queue_.empty()) return;
        task = std::move(queue_.front());
        queue_.pop_front();
      }
      task();
    }
  }

  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  bool stop_ = false;
};

// Runs every task before Run returns.
class InlineRunner final : public DensedTaskRunner {
 public:
  void Run(std::function<void()> task) override { task(); }
};

}  // namespace kelvo
