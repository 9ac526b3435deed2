// The add family's display of the library writer's work.
#include "commands/writer_display.h"

#include "commands/opened_archive.h"
#include "editions/commands_texts.h"
#include "platform/cp866.h"

namespace kelvo {

void WriterDisplay::VolumeOpened(const api::ArchiveInfo& archive) {
  if (archive.volume == 0) ArchiveOpened(run_, archive, display_);
}

void WriterDisplay::AddingStarted(const api::DosText& name, const api::DosText& sourceDirectory) {
  display_.SetVerb(CommandsText.adding);
  display_.AddingStarted(ShortString(name.bytes), sourceDirectory.bytes);
}

void WriterDisplay::UpdatingStarted(const api::DosText& name,
                                    const api::DosText& sourceDirectory) {
  display_.SetVerb(CommandsText.updating);
  display_.AddingStarted(ShortString(name.bytes), sourceDirectory.bytes);
}

bool WriterDisplay::AskComment(const api::DosText&, std::string& comment) {
  ShortString typed = display_.AskComment();
  if (typed.empty()) return false;
  // The writer takes the comment as UTF-8 and stores it in code page 866
  // again: every byte comes back as typed.
  comment = dos::Cp866ToUtf8(typed.view());
  return true;
}

void WriterDisplay::EntryWritten(const api::Entry& entry) {
  // The line's ratio needs only the sizes.
  EntryHeader written;
  written.originalSize = int32_t(entry.originalSize);
  written.packedSize = int32_t(entry.packedSize);
  display_.EntryWritten(written);
}

void WriterDisplay::ProgressStarted(uint32_t size) { display_.ProgressStarted(int32_t(size)); }

void WriterDisplay::Progress(double fraction) { display_.ProgressShown(fraction); }

}  // namespace kelvo
