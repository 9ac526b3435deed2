// Opening and creating archives for the commands.
#include "commands/archive_open.h"

#include "commands/archive_io.h"

namespace kelvo {

void OpenForCommand(RunContext& run, BoundFile& file, ArchiveHeader& header, ArchiveAccess access,
                    EntryDisplay& display) {
  ArchiveResult result = OpenArchive(file, header, access);
  // Comes before the result is checked, so a header marked self-extracting changes the run's
  // settings even when the open failed.
  if (header.selfExtracting) {
    run.options.sfx = true;
    run.garbleKey = 0;
  }
  Require(result);
  // The new archive is recognised by its temporary name alone.
  if (!(header.name == run.tempArchiveFile.name))
    display.ShowTitle(TitleKind::Open, header.name, header);
}

void CreateForCommand(RunContext& run, ArchiveHeader& header) {
  // Stays empty without the flag, so the archive is created with no stub bytes.
  std::span<const uint8_t> stub;
  if (run.options.sfx) stub = run.sfxImage;
  Require(CreateNewArchive(run.tempArchiveFile, run.archiveFile, header, stub));
}

}  // namespace kelvo
