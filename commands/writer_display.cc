// The add family's display of the library writer's work.
#include "commands/writer_display.h"

#include "commands/opened_archive.h"
#include "editions/commands_texts.h"
#include "platform/cp866.h"

namespace kelvo {

// (A program built without exceptions ends the run where it is raised.)
void WriterDisplay::TakeEnd() {
#if __cpp_exceptions
  if (!end_) return;
  std::exception_ptr end = end_;
  end_ = nullptr;
  std::rethrow_exception(end);
#endif
}

api::Answer WriterDisplay::VolumeFull(const api::ArchiveInfo& finished) {
  if (!volumeFull) return api::Answer::Yes;
#if __cpp_exceptions
  try {
    return volumeFull(finished);
  } catch (...) {
    end_ = std::current_exception();
    return api::Answer::Stop;
  }
#else
  return volumeFull(finished);
#endif
}

void WriterDisplay::VolumeStarted(const api::ArchiveInfo& volume) {
  if (volumeStarted) volumeStarted(volume);
}

// The old archive, and with volumes each further volume of the old set as
// its entries are come to, gets its title.
void WriterDisplay::VolumeOpened(const api::ArchiveInfo& archive) {
  ArchiveOpened(run_, archive, display_);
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
