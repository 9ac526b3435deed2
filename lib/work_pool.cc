// The worker threads of a run.
#include "lib/work_pool.h"

#include "platform/dos.h"

namespace kelvo {

// Runs jobs on a fixed set of threads that share one queue. The queue and the count of sleeping
// threads change under one lock, so Submit and Hurry can tell whether a wake-up is needed. Stop
// drops the waiting jobs, and the destructor then joins the threads, which waits for running jobs
// to return.
WorkPool::WorkPool(int threads, Waking waking) : waking_(waking) {
  if (threads < 1) threads = 1;
  threads_.reserve(size_t(threads));
  for (int i = 0; i < threads; ++i) threads_.emplace_back([this, i] { Work(i); });
}

WorkPool::~WorkPool() {
  Stop();
  for (std::thread& t : threads_) t.join();
}

void WorkPool::Submit(Job job, bool urgent) {
  bool wake = true;
  {
    std::lock_guard<std::mutex> hold(lock_);
    // After Stop a job is dropped without notice, so its giver must not wait for a result.
    if (stopping_.load()) return;
    if (urgent) {
      queue_.push_front(std::move(job));
    } else {
      queue_.push_back(std::move(job));
    }
    if (waking_ == Waking::Backlog && !urgent)
      wake = sleeping_ > 0 && queue_.size() > threads_.size() - sleeping_;
  }
  if (wake) wake_.notify_one();
}

void WorkPool::Hurry() {
  bool wake;
  {
    std::lock_guard<std::mutex> hold(lock_);
    wake = sleeping_ > 0 && !queue_.empty();
  }
  if (wake) wake_.notify_one();
}

bool WorkPool::Stopping() const { return stopping_.load() || dos::BreakPending(); }

void WorkPool::Stop() {
  {
    // The flag is set under the lock so that no worker can test it, miss the notification and then
    // sleep for good.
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
      // Tested again after each wake-up, which may be spurious or come after another worker took
      // the job.
      while (!stopping_.load() && queue_.empty()) {
        ++sleeping_;
        wake_.wait(hold);
        --sleeping_;
      }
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
