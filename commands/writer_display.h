// What the library's writer tells while the add family writes through it,
// shown as the archiver shows its own work: the old archive's title, the
// "Adding: " and "Updating: " lines with their rule, progress and ratio, and
// the question for an entry's comment with /c.
#pragma once
#include "commands/entry_display.h"
#include "driver/run_context.h"
#include "kelvo/observer.hpp"

namespace kelvo {

class WriterDisplay : public api::Observer {
 public:
  WriterDisplay(RunContext& run, EntryDisplay& display) : run_(run), display_(display) {}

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
};

}  // namespace kelvo
