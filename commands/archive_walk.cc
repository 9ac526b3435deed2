// The walk of the extract, test and list commands: every archive that the
// archive word names (it may hold wildcards), then, when a volume size was
// given, the further volumes of the set for as long as they exist.
#include <vector>

#include "archive/archive_header.h"
#include "commands/commands.h"
#include "commands/entry_display.h"
#include "commands/volume_names.h"
#include "driver/prompt.h"
#include "editions/commands_texts.h"
#include "platform/dos.h"
#include "platform/run_error.h"
#include "select/disk_tests.h"
#include "select/names.h"

namespace kelvo {
namespace {

CommandResult Visit(bool extract, EntryDisplay& display) {
  CommandResult result = CommandResult::Complete;
  if (extract) {
    result = ExtractArchive(ArchiveFile, display);
  } else {
    ListArchive(display);
  }
  ArchiveFile.Close();
  return result;
}

// Asks until the user answers Yes or Always (Quit ends the run), so that
// there is time to put in the next disk.
void AskForNextVolume() {
  while (!TheOptions.alwaysYes) {
    uint16_t answer = Prompt(CommandsText.volumeFull, AnswerYes | AnswerNo | AnswerAlways);
    if (answer == AnswerAlways) TheOptions.alwaysYes = true;
    if (answer != AnswerNo) return;
  }
}

}  // namespace

CommandResult ForEachArchive(bool extract) {
  EntryDisplay display(TheOptions);
  // The names are collected before the first archive is worked on: extracting
  // with /d rewrites archives in the searched directory, and a rewritten
  // archive must not be found a second time.
  std::vector<ShortString> found;
  {
    dos::SearchRec rec;
    // The mask of plain files: the archive bit adds nothing to what a
    // search finds.
    if (dos::FindFirst(ArchiveName.view(), dos::AttrArchive, rec)) {
      do {
        found.push_back(MergeDir(ArchiveName, ShortString(rec.name)));
      } while (dos::FindNext(rec));
    }
  }
  // A word that names no archive is a failure of its own, with or without a
  // volume size: nothing would be listed, tested or extracted.
  if (found.empty()) RunError(RunErrorCode::ArchiveNotFound);
  CommandResult result = CommandResult::Complete;
  for (const ShortString& name : found) {
    ArchiveFile.name = name;
    result = Worse(result, Visit(extract, display));
  }
  if (VolumeFree == NoVolumeSize) return result;
  for (int n = 1; n <= MaxVolumeNumber; ++n) {
    ShortString next = FurtherVolumeName(ArchiveName, n);
    if (next.empty()) return result;  // no such volume can exist
    AskForNextVolume();
    ArchiveName = next;
    ArchiveFile.name = ArchiveName;
    uint32_t fileTime = 0;
    if (!FileExists(ArchiveName, fileTime)) return result;
    result = Worse(result, Visit(extract, display));
  }
  return result;
}

}  // namespace kelvo
