// The command driver: start-up, the banner, the command line, dispatch of the
// one command of the run, and the end of every run through the exit handler.
// The commands themselves are handed in, so the driver does not depend on
// them.
#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "driver/run_context.h"
#include "platform/run_error.h"

namespace kelvo {

// The command entry points of the program, each given the run's context. An
// entry left null means the command is not available in this build: the run
// then does nothing more.
struct CommandTable {
  CommandResult (*add)(RunContext& run);                           // the add family
  CommandResult (*deleteEntries)(RunContext& run);                 // delete
  CommandResult (*forEachArchive)(RunContext& run, bool extract);  // extract or test (true), list (false)
};

// The whole run of the archiver: start-up, banner, command line, the
// command, the exit handler, over one RunContext. sfxImage is the
// self-extractor image written in front of a self-extracting archive (none
// in a program that writes no archives). Gives the program's exit status:
// the code of a RunError (255 for a break), ExitQuit after the Quit answer,
// otherwise ExitComplete or ExitEntriesFailed by the command's result.
int RunArchiver(int argc, char** argv, const CommandTable& commands,
                std::span<const uint8_t> sfxImage = {});

// Breaks, the start time, the processor check, and the run's encoder and
// decoder.
void StartUp(RunContext& run);

// The usage box, code page 866, every line ended by "\n".
std::string UsageBox();
// Writes the usage box to standard output.
void ShowUsage();

}  // namespace kelvo
