// The self-extractor's own part: the state of its run, its commands
// (extract or test, list, usage), its start and its exit handler. Everything
// else it runs is the archiver's decoding code.
#pragma once
#include <cstdint>
#include <memory>

#include "archive/bound_file.h"
#include "archive/format.h"
#include "archive/scratch_file.h"
#include "densed/densed.h"
#include "driver/prompt.h"
#include "platform/run_error.h"
#include "select/short_string.h"

namespace kelvo {

// The state of one run of the self-extractor.
struct SfxRun {
  // The self-extracting archive the stub reads, SfxArchive: the program's
  // own file, whose path the launcher passes first on the command line.
  BoundFile sfxArchive;
  // The one pattern entries must match, FileSpec: argument 2, or "*.*".
  ShortString fileSpec;
  bool testMode = false;   // entries are tested, nothing is written
  bool alwaysYes = false;  // the answer Always was given: no more questions
  ScratchFile extractTempFile;  // the scratch file of the entry being restored
  std::unique_ptr<DensedDecoder> decoder;  // with its WorkBuffer and CodeBuffer
  PromptDevice questions = ConsoleQuestions();
  // The end of the run has begun (an error while it is settled ends the
  // process at once, with endingStatus).
  bool ending = false;
  int endingStatus = 0;
};

// Extracts (or tests, by run.testMode) every entry matching the file pattern,
// asking before overwriting a file and before creating a directory, then
// writes the count line. EntriesFailed when an entry's line reported a
// failure.
CommandResult SfxExtractFiles(SfxRun& run);
// Lists the matching entries with their totals; the total line is ended by
// the exit handler's final newline.
void SfxListFiles(SfxRun& run);
// One listing line of an entry.
ShortString SfxListLine(const EntryHeader& entry);
// A size as the listing shows it: right-aligned in 8 characters, or from
// 9999999 bytes on in kilobytes, 6 characters and "kb".
ShortString SfxSizeField(int64_t size);
// The two usage lines, naming the program by its own file name.
void SfxUsage(const SfxRun& run);
// Opens the program's own file for reading and reads the archive header
// behind the stub image. Prints no title; a failure ends the run.
void SfxOpenArchive(SfxRun& run, ArchiveHeader& header);

// Start: breaks, the processor check (RunError 188) and the decoder with
// its two buffers (RunError 197 when one is not on a paragraph boundary).
void SfxStartUp(SfxRun& run);
// The main program over the command-line words (word 0 the archive's path,
// then the user's arguments). Gives the result of its command.
CommandResult SfxMain(SfxRun& run);
// The end of every run: the run-time error report for a code other than 0,
// the archive closed, the scratch file removed, a final newline. The program
// then ends with the status of the way the run ended (platform/run_error.h).
void SfxExitHandler(SfxRun& run, uint16_t code);
// From now on a RunError or the Quit answer ends `run` (sfx/sfx_run_end.cc).
void EndRunsThrough(SfxRun& run);
// True on an 80286 or later.
bool ProcessorCheck();

}  // namespace kelvo
