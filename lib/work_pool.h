// The worker threads of a run: a fixed number of threads that take jobs
// from one queue in the order they were given (a job given as urgent goes
// before every waiting one). A job is told the number of the worker that
// runs it, so that it can use that worker's own codec and buffers. The pool
// starts nothing itself: the pipelines of the commands and the reading
// ahead of the library's reader give it their jobs, and they keep their own
// results.
#pragma once
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace kelvo {

class WorkPool {
 public:
  using Job = std::function<void(int worker)>;

  // How a job given to the pool finds a thread. Every job is woken for: a
  // sleeping thread is woken for it at once. Backlog (for jobs that never
  // wait for anything but the CPU): a thread is woken only when there are
  // more jobs waiting than threads awake, which take the rest as they come
  // to them; waking a sleeping thread costs the giver a system call, and a
  // giver that is itself the limit then gives faster.
  enum class Waking { EveryJob, Backlog };

  // Starts `threads` worker threads (at least 1), marked as workers for the
  // host layer (a break is left to the run's own thread to end the run).
  explicit WorkPool(int threads, Waking waking = Waking::EveryJob);
  // Stops: jobs not yet started are dropped, running ones are told to stop
  // (Stopping) and are waited for.
  ~WorkPool();
  WorkPool(const WorkPool&) = delete;
  WorkPool& operator=(const WorkPool&) = delete;

  int Threads() const { return int(threads_.size()); }

  // Queues a job behind the waiting ones, or, urgent (woken for at once),
  // before them.
  void Submit(Job job, bool urgent = false);
  // Wakes a sleeping thread when a job is waiting: its giver is about to
  // wait for it.
  void Hurry();

  // Whether the pool is being stopped (or a break has been noted): a long
  // job ends at its next step, leaving what it made to be thrown away.
  bool Stopping() const;
  // Tells every job to stop and drops those not yet started; the threads
  // wait for nothing more. Called by the destructor, and by whoever knows
  // that the run is ending.
  void Stop();

 private:
  void Work(int worker);

  std::vector<std::thread> threads_;
  std::mutex lock_;
  std::condition_variable wake_;
  std::deque<Job> queue_;
  std::atomic<bool> stopping_{false};
  const Waking waking_;
  size_t sleeping_ = 0;  // threads waiting for a job, under lock_
};

}  // namespace kelvo
