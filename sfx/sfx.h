// The self-extractor's own part: its globals, its commands (extract or test,
// list, usage), its start and its exit handler. Everything else it runs is
// the archiver's decoding code.
#pragma once
#include <cstdint>

#include "archive/format.h"
#include "archive/scratch_file.h"
#include "platform/run_error.h"
#include "select/run_state.h"
#include "select/short_string.h"

namespace kelvo {

// The self-extracting archive the stub reads: the program's own file, whose
// path the launcher passes first on the command line.
extern BoundFile SfxArchive;
// The one pattern entries must match: argument 2, or "*.*".
extern ShortString FileSpec;
// The scratch file of the entry being extracted.
extern ScratchFile SfxScratch;
// TestMode and AlwaysYes are TheOptions.testMode and TheOptions.alwaysYes,
// which the entry reader reads too.

// Extracts (or tests, by TheOptions.testMode) every entry matching FileSpec,
// asking before overwriting a file and before creating a directory, then
// writes the count line. EntriesFailed when an entry's line reported a
// failure.
CommandResult SfxExtractFiles();
// Lists the matching entries with their totals; the total line is ended by
// the exit handler's final newline.
void SfxListFiles();
// One listing line of an entry.
ShortString SfxListLine(const EntryHeader& entry);
// A size as the listing shows it: right-aligned in 8 characters, or from
// 9999999 bytes on in kilobytes, 6 characters and "kb".
ShortString SfxSizeField(int64_t size);
// The two usage lines, naming the program by its own file name.
void SfxUsage();
// Opens SfxArchive for reading (RunError 193) and reads the archive header
// behind the stub image. Prints no title.
void SfxOpenArchive(ArchiveHeader& header);

// Start: breaks, the processor check (RunError 188) and the two buffers
// (RunError 197 when one is not on a paragraph boundary).
void SfxStartUp();
// The main program over the command-line words (word 0 the archive's path,
// then the user's arguments). Gives the result of its command.
CommandResult SfxMain();
// The end of every run: the run-time error report for a code other than 0,
// the archive closed, the scratch file removed, a final newline. The program
// then ends with the status of the way the run ended (platform/run_error.h).
void SfxExitHandler(uint16_t code);
// True on an 80286 or later.
bool ProcessorCheck();

}  // namespace kelvo
