// The command driver: start-up, the banner, the command line, dispatch of the
// one command of the run, and the end of every run through the exit handler.
// The commands themselves are handed in, so the driver does not depend on
// them.
#pragma once
#include <string>

namespace kelvo {

// The command entry points of the program. An entry left null means the
// command is not available in this build: the run then does nothing more.
struct CommandTable {
  void (*add)();                         // the add family
  void (*deleteEntries)();               // delete
  void (*forEachArchive)(bool extract);  // extract or test (true), list (false)
};

// The whole run of the archiver: start-up, banner, command line, the
// command, the exit handler. Always gives 0, the program's exit status.
int RunArchiver(int argc, char** argv, const CommandTable& commands);

// Breaks, the start time, the two start-up buffers and the code caches.
void StartUp();
// Gives the buffers of StartUp back (at the very end of the run).
void ReleaseBuffers();

// The usage box, code page 866, every line ended by "\n".
std::string UsageBox();
// Writes the usage box to standard output.
void ShowUsage();

}  // namespace kelvo
