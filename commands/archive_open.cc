// Opening and creating archives for the commands.
#include "commands/archive_open.h"

#include "commands/archive_io.h"
#include "driver/driver.h"
#include "select/run_state.h"

namespace kelvo {

void OpenForCommand(BoundFile& file, ArchiveHeader& header, ArchiveAccess access,
                    EntryDisplay& display) {
  ArchiveResult result = OpenArchive(file, header, access);
  if (header.selfExtracting) {
    TheOptions.sfx = true;
    GarbleKey = 0;
  }
  Require(result);
  if (!(header.name == TempArchiveName)) display.ShowTitle(TitleKind::Open, header.name, header);
}

void CreateForCommand(ArchiveHeader& header) {
  std::span<const uint8_t> stub;
  if (TheOptions.sfx) stub = TheSfxImage;
  Require(CreateNewArchive(TempArchiveFile, ArchiveFile, header, stub));
  TempArchiveName = TempArchiveFile.name;
}

}  // namespace kelvo
