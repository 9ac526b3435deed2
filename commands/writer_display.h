// What the library's writer tells while the add family writes through it,
// shown as the archiver shows its own work: the old archive's title, the
// "Adding: " and "Updating: " lines with their rule, progress and ratio, and
// the question for an entry's comment with /c; and, with volumes, the old
// set's volume titles and what the command does when a volume is full.
#pragma once
#include <exception>
#include <functional>

#include "commands/entry_display.h"
#include "driver/run_context.h"
#include "kelvo/observer.hpp"

namespace kelvo {

class WriterDisplay : public api::Observer {
 public:
  WriterDisplay(RunContext& run, EntryDisplay& display) : run_(run), display_(display) {}

  // What a full volume and the start of the next one do (the command's):
  // the question's answer, and the title of the volume begun. The question
  // may end the run (the Quit answer, a break): that end is kept, the
  // writer is answered Stop, and TakeEnd raises it again once the writer's
  // call is back.
  std::function<api::Answer(const api::ArchiveInfo&)> volumeFull;
  std::function<void(const api::ArchiveInfo&)> volumeStarted;
  void TakeEnd();

  api::Answer VolumeFull(const api::ArchiveInfo& finished) override;
  void VolumeStarted(const api::ArchiveInfo& volume) override;
  void VolumeOpened(const api::ArchiveInfo& archive) override;
  void AddingStarted(const api::DosText& name, const api::DosText& sourceDirectory) override;
  void UpdatingStarted(const api::DosText& name, const api::DosText& sourceDirectory) override;
  bool AskComment(const api::DosText& name, std::string& comment) override;
  void EntryWritten(const api::Entry& entry) override;
  void ProgressStarted(uint32_t size) override;
  void Progress(double fraction) override;
  // The time an entry took is counted from its line, as on the run's own
  // thread it always was: the moment the writer began on it is not used.

 private:
  RunContext& run_;
  EntryDisplay& display_;
  std::exception_ptr end_;
};

}  // namespace kelvo
