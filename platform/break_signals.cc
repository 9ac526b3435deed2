// Break signals: SIGINT, SIGTERM and SIGHUP only note the break; the run
// ends at the next check, in ordinary code, as RunError 255. Only the run's
// own thread ends the run so: a worker thread sees the break through
// BreakPending, stops its work, and leaves the ending to the run's thread.
#include <signal.h>

#include <atomic>

#include "platform/dos.h"
#include "platform/run_error.h"
#include "platform/terminal.h"

namespace kelvo::dos {
namespace {

// Lock-free atomics: the signal handler may store into them, and every
// thread reads them.
std::atomic<int> BreakNoted{0};
std::atomic<int> BreakEnabled{1};
static_assert(std::atomic<int>::is_always_lock_free, "the break flags are set by a signal handler");

thread_local bool IsWorkerThread = false;

extern "C" void NoteBreak(int) {
  BreakNoted.store(1);
  host::RestoreTerminalFromSignal();
}

}  // namespace

void InstallBreakHandlers() {
  struct sigaction action {};
  action.sa_handler = NoteBreak;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &action, nullptr);
  // A closed output pipe must not kill the run before its exit handler has
  // dealt with a half-written archive; the lost output is simply dropped.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
}

void CheckBreak() {
  if (IsWorkerThread) return;
  if (BreakNoted.load() && BreakEnabled.exchange(0)) {
    // The break ends the run once.
    RunError(RunErrorCode::Canceled);
  }
}

bool BreakPending() { return BreakNoted.load() != 0; }

void MarkWorkerThread() { IsWorkerThread = true; }

void DisableBreak() { BreakEnabled.store(0); }

void EnableBreak() {
  BreakNoted.store(0);
  BreakEnabled.store(1);
}

}  // namespace kelvo::dos
