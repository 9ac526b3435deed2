// The stub's extraction and test loop: every entry matching FileSpec is
// restored (or tested), after the overwrite and create-directory questions;
// the count line follows, even for no entry at all.
#include "archive/entry_header.h"
#include "archive/entry_reader.h"
#include "archive/safe_name.h"
#include "commands/archive_io.h"
#include "select/run_state.h"
#include "sfx/sfx_display.h"
#include "driver/prompt.h"
#include "editions/sfx_texts.h"
#include "platform/dos.h"
#include "select/decimal.h"
#include "select/disk_tests.h"
#include "select/match.h"
#include "select/names.h"
#include "select/strings.h"
#include "sfx/sfx.h"

namespace kelvo {
namespace {

constexpr int QuestionNameWidth = 13;

// Asks `subject` padded to 13 characters followed by `question`, with Yes,
// No and Always; gives false (after the "Skiped " line) on No. The names
// come from the archive: their control characters are shown as "?".
bool Confirm(const ShortString& subject, const char* question, const ShortString& entryName) {
  ShortString text = PadRight(ShortString(Printable(subject)), ' ', QuestionNameWidth);
  text += question;
  uint16_t answer = Prompt(text, AnswerYes | AnswerNo | AnswerAlways);
  if (answer == AnswerAlways) TheOptions.alwaysYes = true;
  if (answer != AnswerNo) return true;
  dos::WriteOut(ShortString(SfxText.skipped) + Printable(entryName) + "\n");
  return false;
}

}  // namespace

CommandResult SfxExtractFiles() {
  const bool testing = TheOptions.testMode;
  ArchiveHeader header;
  SfxOpenArchive(header);
  int32_t count = 0;
  bool anyFailed = false;
  SfxDisplay display;
  display.SetVerb(testing ? SfxText.testing : SfxText.extracting);
  EntryHeader entry;
  while (NextEntry(SfxArchive.handle, entry)) {
    bool doIt = MatchName(FileSpec, entry.name);
    // A name that would land outside the current directory (by its own
    // parts, or through a symbolic link on the disk) goes straight to the
    // entry reader, which refuses it on its line: nothing is asked or created
    // for it.
    const bool safe = IsSafeTarget(entry.name.view());
    ShortString dir;
    if (doIt && !testing && safe) {
      uint32_t diskTime;
      if (!TheOptions.alwaysYes && FileExists(entry.name, diskTime))
        doIt = Confirm(entry.name, SfxText.fileExists, entry.name);
      dir = DirectoryOf(entry.name);
      if (!TheOptions.alwaysYes && doIt && !DirExists(dir))
        doIt = Confirm(dir, SfxText.noDirectory, entry.name);
    }
    if (doIt) {
      if (!testing && safe && !DirExists(dir)) MakePath(dir);
      const EntryReading reading{*TheDecoder, GarbleKey, testing, SfxScratch, display};
      ExtractResult extracted = ExtractEntry(SfxArchive.handle, entry, reading);
      Require(extracted.result);
      anyFailed = anyFailed || extracted.outcome != EntryOutcome::Good;
      ++count;
    } else {
      Require(SkipEntryData(SfxArchive.handle, entry));
    }
  }
  dos::WriteOut(ShortString(testing ? SfxText.tested : SfxText.extracted) +
                DecimalString(count).view() + SfxText.files + "\n");
  return anyFailed ? CommandResult::EntriesFailed : CommandResult::Complete;
}

}  // namespace kelvo
