// Inside the host layer: the keyboard's terminal state, shared with the
// break handler so that a signal can put the terminal back at once.
#pragma once

namespace kelvo::dos::host {

// Async-signal-safe: restores the saved terminal mode if a key read has the
// terminal in raw mode.
void RestoreTerminalFromSignal();

}  // namespace kelvo::dos::host
