// The worker threads of a run.
#include "commands/parallel/work_pool.h"

#include "platform/dos.h"

namespace kelvo {

WorkPool::WorkPool(int threads) {
  if (threads < 1) threads = 1;
  threads_.reserve(size_t(threads));
  for (int i = 0; i < threads; ++i) threads_.emplace_back([this, i] { Work(i); });
}

WorkPool::~WorkPool() {
  Stop();
  for (std::thread& t : threads_) t.join();
}

void WorkPool::Submit(Job job, bool urgent) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (stopping_.load()) return;
    if (urgent) {
      queue_.push_front(std::move(job));
    } else {
      queue_.push_back(std::move(job));
    }
  }
  wake_.notify_one();
}

bool WorkPool::Stopping() const { return stopping_.load() || dos::BreakPending(); }

void WorkPool::Stop() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    stopping_.store(true);
    queue_.clear();
  }
  wake_.notify_all();
}

void WorkPool::Work(int worker) {
  dos::MarkWorkerThread();
  for (;;) {
    Job job;
    {
      std::unique_lock<std::mutex> hold(lock_);
      wake_.wait(hold, [this] { return stopping_.load() || !queue_.empty(); });
      if (stopping_.load()) return;
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    // A job keeps what befalls it in its own result; nothing may end this
    // thread but the pool's end.
    try {
      job(worker);
    } catch (...) {
    }
  }
}

}  // namespace kelvo
