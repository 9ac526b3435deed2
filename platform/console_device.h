// Inside the host layer: the file descriptor behind the console device CON.
#pragma once

namespace kelvo::dos::host {

// /dev/tty opened for writing, or standard error when that fails.
int ConsoleFd();
// Writes all of `n` bytes to `fd`, retrying after interruptions; gives up
// silently on an error (output that cannot be shown is dropped).
void WriteAll(int fd, const char* data, size_t n);

}  // namespace kelvo::dos::host
