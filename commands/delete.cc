// The d command: the archive is rewritten under TempArchiveName with every
// entry the patterns do not name copied unchanged; the end of the run puts
// the new archive in place of the old one.
#include <functional>

#include "archive/archive_header.h"
#include "archive/entry_header.h"
#include "archive/entry_writer.h"
#include "archive/safe_name.h"
#include "commands/archive_io.h"
#include "commands/archive_open.h"
#include "commands/commands.h"
#include "commands/rebuild.h"
#include "commands/entry_display.h"
#include "editions/commands_texts.h"
#include "platform/dos.h"
#include "select/decimal.h"
#include "select/selection.h"

namespace kelvo {
namespace {

// Rebuilds the archive without the entries for which `drop` holds (given the
// entry and its place in the archive).
void Rebuild(RunContext& run, EntryDisplay& display,
             const std::function<bool(const EntryHeader&, size_t)>& drop) {
  // A command line without patterns gets "*.*" as its first pattern, so
  // deleting needs at least one pattern, and the first may not be "*.*".
  if (run.args.Get(3).view() == "*.*") return;
  run.buildingArchive = true;
  ArchiveHeader oldHeader, newHeader;
  // The new copy takes the old archive's place, so the old one must be an
  // archive the user may change.
  OpenForCommand(run, run.archiveFile, oldHeader, ArchiveAccess::Write, display);
  CreateForCommand(run, newHeader);
  int32_t count = 0, kept = 0;
  EntryHeader entry;
  for (size_t place = 0; NextEntry(run.archiveFile.handle, entry); ++place) {
    if (drop(entry, place)) {
      dos::WriteOut(CommandsText.deleting);
      dos::WriteOut(Printable(entry.name));
      dos::WriteOut("\n");
      Require(SkipEntryData(run.archiveFile.handle, entry));
      ++count;
    } else {
      Require(CopyEntry(run.archiveFile.handle, run.tempArchiveFile.handle, entry,
                        run.codecs.Encoder()));
      ++kept;
    }
  }
  dos::WriteOut(ShortString(CommandsText.deleted) + DecimalString(count) + CommandsText.filesWord);
  dos::WriteOut("\n");
  // Only when this command removed the last entries does the archive go
  // with its empty copy; an archive that had none stays as it was.
  run.deletedEveryEntry = count > 0 && kept == 0;
}

}  // namespace

void DeleteEntries(RunContext& run) {
  EntryDisplay display(run.options);
  Rebuild(run, display,
          [&run](const EntryHeader& entry, size_t) { return MatchesAny(run.args, entry.name); });
}

void DeleteEntriesAt(RunContext& run, EntryDisplay& display, const std::vector<bool>& chosen) {
  Rebuild(run, display, [&chosen](const EntryHeader&, size_t place) {
    return place < chosen.size() && chosen[place];
  });
}

}  // namespace kelvo
