// Ending the run: RunError stops the program at once with a named code, and
// QuitRun stops it for the Quit answer of a question. In a program built with
// C++ exceptions (the archiver) either travels up to the program's driver as
// a RunErrorSignal; there the exit handler turns it into its message and the
// process ends with the exit status below. A program built without them (the
// self-extractor, whose image must stay small) ends the run where it is
// raised, through EndRunInPlace.
#pragma once
#include <cstdint>

namespace kelvo {

// Every code a run can end with, by the number its message and its exit
// status have. The messages are the edition's (editions/*/driver_texts.cc).
enum class RunErrorCode : uint16_t {
  DiskRead = 100,               // "Disk read error."
  DiskWrite = 101,              // "Disk write error."
  FilesNotFound = 186,          // "File(s) not found."
  DiskFull = 187,               // "Disk full."
  ProcessorTooOld = 188,        // "80286/386/486 expected."
  ArchiveTooLarge = 189,        // "Archive [..] would pass 2 GB; use volumes (/v)."
  NewerVersion = 190,           // "Archive [..] created alter version of Kelvo."
  NotKelvoFormat = 191,         // "Archive [..] is not Kelvo format."
  ArchiveDamaged = 192,         // "Archive [..] damaged."
  ArchiveNotFound = 193,        // "Archive [..] not found."
  ListFilesOverflow = 194,      // "List Files overflow."
  ArchiveInUse = 196,           // "Archive [..] is in use by another run of Kelvo."
  PointerUnnormalized = 197,    // "Pointer unNormalized operation."
  ArchiveNamedAsNewCopy = 198,  // "Archive [..] has the extension of a new archive; ..."
  BadHuffmanCode = 199,         // "Bad huffman code."
  DivisionByZero = 200,         // "Division by zero."
  OutOfMemory = 203,            // "RAM error."
  InvalidRelease = 204,         // "RAM error."
  FloatOverflow = 205,          // "Float error."
  FloatUnderflow = 206,         // "Float error."
  FloatInvalid = 207,           // "Float error."
  CollectionIndex = 213,        // "Collection error."
  CollectionOverflow = 214,     // "Collection error."
  Canceled = 255,               // "Program canceled.": a break
};

// The number of a code, as messages and exit statuses use it.
constexpr uint16_t NumberOf(RunErrorCode code) { return static_cast<uint16_t>(code); }

// How a run ended before its command was done: thrown by RunError and
// QuitRun in a program built with exceptions, and caught only by the program
// driver (and by tests).
struct RunErrorSignal {
  uint16_t code;  // NumberOf the RunErrorCode; 0 for the Quit answer
  // The run ends by the Quit answer (code 0): the exit handler treats it as a
  // normal end, only the exit status differs.
  bool quit = false;
};

// Ends the run with `code`.
[[noreturn]] void RunError(RunErrorCode code);
// Ends the run by the Quit answer of a question: code 0 for the exit handler,
// ExitQuit for the shell.
[[noreturn]] void QuitRun();

// Where RunError and QuitRun end the run in a program built without C++
// exceptions (-fno-exceptions): such a program defines this function, which
// settles the run through its exit handler and ends the process with the
// status of `end`. A program built with exceptions never calls it and need
// not define it.
[[noreturn]] void EndRunInPlace(const RunErrorSignal& end);

// How a command that ran to its end went, from best to worst:
// - Complete: it did all it was asked.
// - EntriesFailed: an entry it extracted or tested failed (it was reported
//   damaged or garbled, failed its check value, or was skipped for an
//   unknown method or an unsafe name), or a file it was to add was left out
//   with a line naming it.
// - NotReplaced: a new archive it finished could not take the old one's
//   place; a line says under which name it was kept.
enum class CommandResult { Complete, EntriesFailed, NotReplaced };

// The worse of two results.
constexpr CommandResult Worse(CommandResult a, CommandResult b) { return a < b ? b : a; }

// The exit statuses of the programs, as the shell sees them. A run ended by
// a RunError ends with its code (100 to 255; 255 for a break).
constexpr int ExitComplete = 0;       // the command did all it was asked
constexpr int ExitQuit = 1;           // the Quit answer of a question
constexpr int ExitEntriesFailed = 2;  // completed, but an entry failed or a file was left out
constexpr int ExitWriteError = 101;   // as RunError 101: an archive was not put in place

// The exit status of a run that ended with `signal`, or ran to its end with
// `result`. A run whose new archive (or volume) would reach 2 GiB, which
// neither the archive's 32-bit offsets nor a DOS file size allow, has a
// message of its own; the shell sees a write error.
constexpr int ExitStatusOf(const RunErrorSignal& signal) {
  if (signal.quit) return ExitQuit;
  return signal.code == NumberOf(RunErrorCode::ArchiveTooLarge) ? ExitWriteError : signal.code;
}
constexpr int ExitStatusOf(CommandResult result) {
  switch (result) {
    case CommandResult::Complete: return ExitComplete;
    case CommandResult::EntriesFailed: return ExitEntriesFailed;
    case CommandResult::NotReplaced: return ExitWriteError;
  }
  return ExitWriteError;
}

}  // namespace kelvo
