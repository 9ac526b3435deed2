// Ending the run: RunError stops the program at once with a 16-bit code.
// The code travels up to the program's main as a RunErrorSignal; there the
// program's exit handler turns it into its message and ends the process.
#pragma once
#include <cstdint>

namespace kelvo {

// Thrown by RunError; caught only by the program driver (and by tests).
struct RunErrorSignal {
  uint16_t code;
};

// Ends the run with `code` (0 is a normal end, as after the Quit answer).
[[noreturn]] void RunError(uint16_t code);

}  // namespace kelvo
