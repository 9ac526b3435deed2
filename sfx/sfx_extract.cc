// The stub's extraction and test loop: every entry matching the file pattern is
// restored (or tested), after the overwrite and create-directory questions;
// the count line follows, even for no entry at all.
#include "archive/entry_header.h"
#include "archive/entry_reader.h"
#include "archive/safe_name.h"
#include "commands/archive_io.h"
#include "commands/entry_questions.h"
#include "editions/sfx_texts.h"
#include "platform/dos.h"
#include "select/decimal.h"
#include "select/disk_tests.h"
#include "select/match.h"
#include "select/names.h"
#include "sfx/sfx.h"
#include "sfx/sfx_display.h"

namespace kelvo {
namespace {

// Asks about the entry; false (after the "Skiped " line) on No.
bool Confirm(SfxRun& run, const ShortString& subject, const char* question,
             const ShortString& entryName) {
  return ConfirmEntry(run.questions, subject, question, SfxText.skipped, entryName, run.alwaysYes);
}

}  // namespace

CommandResult SfxExtractFiles(SfxRun& run) {
  const bool testing = run.testMode;
  ArchiveHeader header;
  SfxOpenArchive(run, header);
  int32_t count = 0;
  bool anyFailed = false;
  SfxDisplay display;
  display.SetVerb(testing ? SfxText.testing : SfxText.extracting);
  // The stub has no key: scrambled entries are never unscrambled.
  const EntryReading reading{*run.decoder, 0, testing, run.extractTempFile, display};
  EntryHeader entry;
  while (NextEntry(run.sfxArchive.handle, entry)) {
    bool doIt = MatchName(run.fileSpec, entry.name);
    // A name that would land outside the current directory (by its own
    // parts, or through a symbolic link on the disk) goes straight to the
    // entry reader, which refuses it on its line: nothing is asked or created
    // for it.
    const bool safe = IsSafeTarget(entry.name.view());
    ShortString dir;
    if (doIt && !testing && safe) {
      uint32_t diskTime;
      if (!run.alwaysYes && FileExists(entry.name, diskTime))
        doIt = Confirm(run, entry.name, SfxText.fileExists, entry.name);
      dir = DirectoryOf(entry.name);
      if (!run.alwaysYes && doIt && !DirExists(dir))
        doIt = Confirm(run, dir, SfxText.noDirectory, entry.name);
    }
    if (doIt) {
      if (!testing && safe && !DirExists(dir)) MakePath(dir);
      ExtractResult extracted = ExtractEntry(run.sfxArchive.handle, entry, reading);
      Require(extracted.result);
      anyFailed = anyFailed || extracted.outcome != EntryOutcome::Good;
      ++count;
    } else {
      Require(SkipEntryData(run.sfxArchive.handle, entry));
    }
  }
  dos::WriteOut(ShortString(testing ? SfxText.tested : SfxText.extracted) +
                DecimalString(count).view() + SfxText.files + "\n");
  return anyFailed ? CommandResult::EntriesFailed : CommandResult::Complete;
}

}  // namespace kelvo
