// The command driver: start-up, the banner, the command line, dispatch of the
// one command of the run, and the end of every run through the exit handler.
// The commands themselves are handed in, so the driver does not depend on
// them.
#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "platform/run_error.h"

namespace kelvo {

// The command entry points of the program. An entry left null means the
// command is not available in this build: the run then does nothing more.
struct CommandTable {
  CommandResult (*add)();                         // the add family
  void (*deleteEntries)();                        // delete
  CommandResult (*forEachArchive)(bool extract);  // extract or test (true), list (false)
};

// The whole run of the archiver: start-up, banner, command line, the
// command, the exit handler. Gives the program's exit status: the code of a
// RunError (255 for a break), ExitQuit after the Quit answer, otherwise
// ExitComplete or ExitEntriesFailed by the command's result.
// sfxImage: the self-extractor image written in front of a self-extracting
// archive (none in a program that writes no archives).
int RunArchiver(int argc, char** argv, const CommandTable& commands,
                std::span<const uint8_t> sfxImage = {});
// The self-extractor image of the run.
extern std::span<const uint8_t> TheSfxImage;

// Breaks, the start time, and the run's encoder and decoder.
void StartUp();
// Gives the encoder and decoder of StartUp back (at the very end of the run).
void ReleaseBuffers();

// The usage box, code page 866, every line ended by "\n".
std::string UsageBox();
// Writes the usage box to standard output.
void ShowUsage();

}  // namespace kelvo
