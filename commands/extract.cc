// The e, x, t and c commands for one archive: which entries are restored
// (the patterns, /n and /f against the disk file, the overwrite and
// create-directory questions), the count line, and /d moving the extracted
// entries out of the archive.
#include <vector>

#include "archive/archive_header.h"
#include "archive/entry_header.h"
#include "archive/entry_reader.h"
#include "archive/safe_name.h"
#include "commands/archive_io.h"
#include "commands/archive_open.h"
#include "commands/commands.h"
#include "commands/entry_display.h"
#include "driver/exit_handler.h"
#include "commands/commit.h"
#include "commands/rebuild.h"
#include "commands/volume_names.h"
#include "driver/prompt.h"
#include "editions/commands_texts.h"
#include "platform/dos.h"
#include "select/decimal.h"
#include "select/disk_tests.h"
#include "select/names.h"
#include "select/selection.h"
#include "select/strings.h"

namespace kelvo {
namespace {

constexpr int QuestionNameWidth = 13;
constexpr uint16_t AnyAnswer = AnswerYes | AnswerNo | AnswerAlways;

// Names from the archive are shown with their control characters as "?",
// here and in the questions.
void WriteSkipped(const ShortString& name) {
  dos::WriteOut(CommandsText.skipped);
  dos::WriteOut(Printable(name));
  dos::WriteOut("\n");
}

// Asks `subject` padded to 13 characters followed by `question`; gives false
// (after the "Skiped " line) when the answer is No.
bool Confirm(const ShortString& subject, const char* question, const ShortString& entryName) {
  ShortString text = PadRight(ShortString(Printable(subject)), ' ', QuestionNameWidth);
  text += question;
  uint16_t answer = Prompt(text, AnyAnswer);
  if (answer == AnswerAlways) TheOptions.alwaysYes = true;
  if (answer != AnswerNo) return true;
  WriteSkipped(entryName);
  return false;
}

// Whether an entry that matches the patterns is to be restored, as /n, /f and
// the overwrite question decide when the disk file exists.
bool WantedAgainstDisk(const EntryHeader& entry) {
  uint32_t diskTime = 0;
  if (!FileExists(entry.name, diskTime)) return !(TheOptions.freshen && !TheOptions.newOnly);
  bool selected = true;
  if (TheOptions.newOnly) selected = false;
  if (TheOptions.freshen)
    selected = static_cast<int32_t>(diskTime) < static_cast<int32_t>(entry.fileTime);
  if (!TheOptions.newOnly && !TheOptions.freshen)
    selected = Confirm(entry.name, CommandsText.fileExists, entry.name);
  return selected;
}

// Whether an entry's line reports a failure: damaged or garbled, a check
// value that differs, or skipped for its method or its name.
bool Failed(EntryOutcome outcome) { return outcome != EntryOutcome::Good; }

}  // namespace

CommandResult ExtractArchive(BoundFile& archive, EntryDisplay& display) {
  const bool testing = TheOptions.testMode;
  ArchiveHeader header;
  // Extracting with /d replaces the archive afterwards, and the add family
  // goes on writing the new archive it tests here; otherwise the archive is
  // only read, and one the user may not change is read all the same.
  const bool written = (TheOptions.deleting && !testing) || &archive == &TempArchiveFile;
  OpenForCommand(archive, header, written ? ArchiveAccess::Write : ArchiveAccess::Read, display);
  display.SetVerb(CommandsText.extractVerb[testing]);
  int32_t count = 0;
  bool anyFailed = false;
  std::vector<bool> restored;  // by place in the archive, for /d
  EntryHeader entry;
  while (NextEntry(archive.handle, entry)) {
    bool selected = MatchesAny(Args, entry.name);
    // A name that would land outside the current directory (by its own
    // parts, or through a symbolic link on the disk) is handed to the entry
    // reader, which refuses it on its line; nothing is asked or made for it
    // here.
    const bool safe = IsSafeTarget(entry.name.view());
    const bool asking = !TheOptions.alwaysYes && !testing;
    if (selected && safe && asking) selected = WantedAgainstDisk(entry);
    ShortString dir = DirectoryOf(entry.name);
    if (selected && safe && asking && !DirExists(dir))
      selected = Confirm(dir, CommandsText.dirNotFound, entry.name);
    if (selected) {
      if (safe && !testing && !DirExists(dir)) MakePath(dir);
      const EntryReading reading{*TheDecoder, GarbleKey, testing, ExtractTempFile, display};
      ExtractResult extracted = ExtractEntry(archive.handle, entry, reading);
      Require(extracted.result);
      const EntryOutcome outcome = extracted.outcome;
      anyFailed = anyFailed || Failed(outcome);
      // Only an entry restored whole (its scratch file given its name) leaves
      // the archive with /d; one that was skipped, refused or restored
      // wrongly stays.
      restored.push_back(!Failed(outcome));
      ++count;
    } else {
      Require(SkipEntryData(archive.handle, entry));
      restored.push_back(false);
    }
  }
  if (count > 0) {
    dos::WriteOut(ShortString(CommandsText.extractCount[testing]) + DecimalString(count) +
                  CommandsText.filesWord);
    dos::WriteOut("\n");
  }
  if (TheOptions.deleting && !testing) {
    // The extracted entries leave this archive now, before the next archive or
    // volume is opened, so that every archive of the walk loses exactly the
    // entries restored from it; entries that were skipped, refused or did not
    // restore intact stay in it.
    TempArchiveName = NewCopyName(archive.name);
    TempArchiveFile.name = TempArchiveName;
    DeleteEntriesAt(display, restored);
    if (BuildingArchive && CommitNewArchiveNow() == NewArchiveFate::KeptApart)
      return CommandResult::NotReplaced;
  }
  return anyFailed ? CommandResult::EntriesFailed : CommandResult::Complete;
}

}  // namespace kelvo
