// The d command, and extraction with /d: through the library's writer the
// archive is rewritten as its new copy with every entry that is not to go
// copied unchanged, and the new copy is put in place of the old one at the
// command's end; a run that ends before leaves the old archive as it was and
// no new copy.
#include <functional>

#include "archive/new_copy_name.h"
#include "archive/safe_name.h"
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

// Rewrites the archive bound to run.archiveFile without the entries for
// which `drop` holds (given the entry and its place in the archive, 0 for
// the first), each named on a "Deleting" line, then the count line and what
// became of the archive. lastWork: the commit ends the command's work, and
// nothing may interrupt it, as nothing interrupts the end of a run.
CommandResult Rewrite(RunContext& run, EntryDisplay& display,
                      const std::function<bool(const api::Entry&, size_t)>& drop, bool lastWork) {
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
  for (size_t place = 0; (status = writer.NextOld(entry)) == api::Status::Ok; ++place) {
    if (drop(entry, place)) {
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
  // From now on a break is not reported.
  if (lastWork) dos::DisableBreak();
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

// A command line without patterns gets "*.*" as its first pattern, so
// deleting needs at least one pattern, and the first may not be "*.*".
bool DeletesNothing(const RunContext& run) { return run.args.Get(3).view() == "*.*"; }

}  // namespace

CommandResult DeleteEntries(RunContext& run) {
  if (DeletesNothing(run)) return CommandResult::Complete;
  EntryDisplay display(run.options);
  return Rewrite(
      run, display,
      [&run](const api::Entry& entry, size_t) {
        return MatchesAny(run.args, ShortString(entry.name.bytes));
      },
      true);
}

CommandResult DeleteEntriesAt(RunContext& run, EntryDisplay& display,
                              const std::vector<bool>& chosen) {
  if (DeletesNothing(run)) return CommandResult::Complete;
  // The title of the archive opened for the rewrite is not shown for an
  // archive that bears the name of its own new copy (which is then refused).
  run.tempArchiveFile.name = NewCopyName(run.archiveFile.name);
  return Rewrite(
      run, display,
      [&chosen](const api::Entry&, size_t place) { return place < chosen.size() && chosen[place]; },
      false);
}

}  // namespace kelvo
