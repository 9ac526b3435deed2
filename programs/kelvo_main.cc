// kelvo, the archiver: the driver with the archive commands and the
// self-extractor image of its edition.
#include "commands/commands.h"
#include "driver/driver.h"
#include "sfx/sfx_image.h"

int main(int argc, char** argv) {
  const kelvo::CommandTable commands = {
      .add = kelvo::RunAddCommand,
      .deleteEntries = kelvo::DeleteEntries,
      .forEachArchive = kelvo::ForEachArchive,
  };
  return kelvo::RunArchiver(argc, argv, commands, kelvo::SfxImage());
}
