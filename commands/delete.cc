// The d command: through the library's writer the archive is rewritten as
// its new copy with every entry the patterns do not name copied unchanged,
// and the new copy is put in place of the old one at the command's end; a
// run that ends before leaves the old archive as it was and no new copy.
// Extraction with /d removes the entries it restored through the archive
// layer's rebuild below, which the end of its run settles.
#include <functional>

#include "archive/archive_header.h"
#include "archive/entry_header.h"
#include "archive/entry_writer.h"
#include "archive/safe_name.h"
#include "commands/archive_io.h"
#include "commands/archive_open.h"
#include "commands/commands.h"
#include "commands/entry_display.h"
#include "commands/library_results.h"
#include "commands/opened_archive.h"
#include "commands/rebuild.h"
#include "driver/exit_handler.h"
#include "editions/commands_texts.h"
#include "editions/driver_texts.h"
#include "editions/edition.h"
#include "kelvo/writer.hpp"
#include "platform/dos.h"
#include "select/decimal.h"
#include "select/selection.h"

namespace kelvo {
namespace {

// Rebuilds the archive without the entries for which `drop` holds (given the
// entry and its place in the archive), as extraction with /d does; the end of
// the run, or the walk before its next archive, settles the new copy.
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

// The writer's word that the old archive is open: its title.
class OpenedShown : public api::Observer {
 public:
  OpenedShown(RunContext& run, EntryDisplay& display) : run_(run), display_(display) {}
  void VolumeOpened(const api::ArchiveInfo& archive) override {
    if (archive.volume == 0) ArchiveOpened(run_, archive, display_);
  }

 private:
  RunContext& run_;
  EntryDisplay& display_;
};

}  // namespace

CommandResult DeleteEntries(RunContext& run) {
  // A command line without patterns gets "*.*" as its first pattern, so
  // deleting needs at least one pattern, and the first may not be "*.*".
  if (run.args.Get(3).view() == "*.*") return CommandResult::Complete;
  EntryDisplay display(run.options);
  OpenedShown shown(run, display);
  api::Writer writer;
  writer.SetObserver(&shown);
  api::WriteOptions options;
  // The new copy takes the old archive's place, so the old one must be there
  // (and be an archive the user may change). It stays self-extracting, and
  // with /s becomes so, behind the stub of this edition.
  options.oldMustExist = true;
  options.selfExtracting = run.options.sfx;
  options.stub = TheEdition.russian ? api::StubEdition::Russian : api::StubEdition::English;
  Require(writer.UpdateCp866(run.archiveFile.name.view(), options));
  int32_t count = 0;
  api::Entry entry;
  api::Status status;
  while ((status = writer.NextOld(entry)) == api::Status::Ok) {
    if (MatchesAny(run.args, ShortString(entry.name.bytes))) {
      dos::WriteOut(CommandsText.deleting);
      dos::WriteOut(Printable(entry.name.bytes));
      dos::WriteOut("\n");
      ++count;
    } else {
      Require(writer.KeepOld());
    }
  }
  if (status != api::Status::End) Require(status);
  dos::WriteOut(ShortString(CommandsText.deleted) + DecimalString(count) + CommandsText.filesWord);
  dos::WriteOut("\n");
  // Nothing may interrupt the commit, as nothing interrupts the end of a
  // run: a break from now on is not reported.
  dos::DisableBreak();
  api::CommitInfo done;
  Require(writer.Commit(&done));
  switch (done.fate) {
    case api::Fate::Replaced: break;
    case api::Fate::KeptApart:
      dos::WriteOut(NotReplacedLine(run.archiveFile.name, ShortString(done.keptAs.bytes)));
      dos::WriteOut("\n");
      return CommandResult::NotReplaced;
    // An archive left without entries goes (and with it the old archive when
    // this command removed its last entries; one that had none stays).
    case api::Fate::Removed:
    case api::Fate::RemovedWithOld:
      dos::WriteOut(DriverText.archiveDeleted);
      dos::WriteOut("\n");
      break;
  }
  return CommandResult::Complete;
}

void DeleteEntriesAt(RunContext& run, EntryDisplay& display, const std::vector<bool>& chosen) {
  Rebuild(run, display, [&chosen](const EntryHeader&, size_t place) {
    return place < chosen.size() && chosen[place];
  });
}

}  // namespace kelvo
