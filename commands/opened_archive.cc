// The title and the self-extractor flag of an archive the library opened.
#include "commands/opened_archive.h"

namespace kelvo {

void ArchiveOpened(RunContext& run, const api::ArchiveInfo& archive, EntryDisplay& display) {
  if (archive.selfExtracting) {
    run.options.sfx = true;
    run.garbleKey = 0;
  }
  if (!(ShortString(archive.name.bytes) == run.tempArchiveFile.name))
    display.ShowTitle(TitleKind::Open, archive.name.bytes, archive.created);
}

}  // namespace kelvo
