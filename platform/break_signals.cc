// Break signals: SIGINT, SIGTERM and SIGHUP only note the break; the run
// ends at the next check, in ordinary code, as RunError 255.
#include <signal.h>

#include "platform/dos.h"
#include "platform/run_error.h"
#include "platform/terminal.h"

namespace kelvo::dos {
namespace {

volatile sig_atomic_t BreakNoted = 0;
volatile sig_atomic_t BreakEnabled = 1;

extern "C" void NoteBreak(int) {
  BreakNoted = 1;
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
  if (BreakNoted && BreakEnabled) {
    BreakEnabled = 0;  // the break ends the run once
    RunError(RunErrorCode::Canceled);
  }
}

void DisableBreak() { BreakEnabled = 0; }

void EnableBreak() {
  BreakNoted = 0;
  BreakEnabled = 1;
}

}  // namespace kelvo::dos
