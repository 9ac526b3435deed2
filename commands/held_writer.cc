// Settling the run's new archive written by the library's writer.
#include "commands/held_writer.h"

#include "driver/exit_handler.h"
#include "editions/commands_texts.h"
#include "platform/dos.h"

namespace kelvo {

NewArchiveFate HeldWriter::Settle(uint16_t code) {
  // The observer belongs to a command that may have ended already.
  writer_.SetObserver(nullptr);
  if (code != 0) {
    writer_.Abandon();
    return NewArchiveFate::Removed;
  }
  api::CommitInfo done;
  // A writer that failed has been abandoned by its Commit: nothing is kept.
  if (writer_.Commit(&done) != api::Status::Ok) return NewArchiveFate::Removed;
  switch (done.fate) {
    case api::Fate::Replaced:
      // The volumes of an older, longer set beyond the new one went with it.
      for (const api::DosText& volume : done.oldVolumesRemoved) {
        dos::WriteOut(ShortString(CommandsText.oldVolume) + ShortString(volume.bytes) +
                      CommandsText.oldVolumeEnd);
        dos::WriteOut("\n");
      }
      return NewArchiveFate::Replaced;
    case api::Fate::KeptApart:
      dos::WriteOut(NotReplacedLine(run_.archiveFile.name, ShortString(done.keptAs.bytes)));
      dos::WriteOut("\n");
      return NewArchiveFate::KeptApart;
    case api::Fate::Removed:
    case api::Fate::RemovedWithOld: break;
  }
  return NewArchiveFate::Removed;
}

api::Writer& HoldNewWriter(RunContext& run) {
  auto held = std::make_unique<HeldWriter>(run);
  api::Writer& writer = held->writer();
  run.newArchiveWriter = std::move(held);
  return writer;
}

}  // namespace kelvo
