// The walk of the extract, test and list commands: every archive that the
// archive word names (it may hold wildcards), then, when a volume size was
// given, the further volumes of the set for as long as they exist.
#include <vector>

#include "archive/archive_header.h"
#include "commands/commands.h"
#include "commands/entry_display.h"
#include "driver/prompt.h"
#include "editions/commands_texts.h"
#include "kelvo/reader.hpp"
#include "lib/volume_names.h"
#include "platform/dos.h"
#include "platform/run_error.h"
#include "select/disk_tests.h"
#include "select/names.h"

namespace kelvo {
namespace {

CommandResult Visit(RunContext& run, bool extract, EntryDisplay& display, api::Reader& reader) {
  CommandResult result = CommandResult::Complete;
  if (extract) {
    result = ExtractArchive(run, run.archiveFile, display, &reader);
  } else {
    ListArchive(run, display);
  }
  run.archiveFile.Close();
  return result;
}

// Asks until the user answers Yes or Always (Quit ends the run), so that
// there is time to put in the next disk.
void AskForNextVolume(RunContext& run) {
  while (!run.options.alwaysYes) {
    uint16_t answer =
        Prompt(run.questions, CommandsText.volumeFull, AnswerYes | AnswerNo | AnswerAlways);
    if (answer == AnswerAlways) run.options.alwaysYes = true;
    if (answer != AnswerNo) return;
  }
}

}  // namespace

CommandResult ForEachArchive(RunContext& run, bool extract) {
  EntryDisplay display(run.options);
  // One reader for every archive of the walk (ExtractArchive).
  api::Reader reader;
  // The names are collected before the first archive is worked on: extracting
  // with /d rewrites archives in the searched directory, and a rewritten
  // archive must not be found a second time.
  std::vector<ShortString> found;
  {
    dos::SearchRec rec;
    // The mask of plain files: the archive bit adds nothing to what a
    // search finds.
    if (dos::FindFirst(run.archiveName.view(), dos::AttrArchive, rec)) {
      do {
        found.push_back(MergeDir(run.archiveName, ShortString(rec.name)));
      } while (dos::FindNext(rec));
    }
  }
  // A word that names no archive is a failure of its own, with or without a
  // volume size: nothing would be listed, tested or extracted.
  if (found.empty()) RunError(RunErrorCode::ArchiveNotFound);
  CommandResult result = CommandResult::Complete;
  for (const ShortString& name : found) {
    run.archiveFile.name = name;
    result = Worse(result, Visit(run, extract, display, reader));
  }
  if (run.volumeFree == NoVolumeSize) return result;
  for (int n = 1; n <= api::impl::LastVolumeNumber; ++n) {
    ShortString next = api::impl::FurtherVolume(run.archiveName, n);
    if (next.empty()) return result;  // no such volume can exist
    AskForNextVolume(run);
    run.archiveName = next;
    run.archiveFile.name = run.archiveName;
    uint32_t fileTime = 0;
    if (!FileExists(run.archiveName, fileTime)) return result;
    result = Worse(result, Visit(run, extract, display, reader));
  }
  return result;
}

}  // namespace kelvo
