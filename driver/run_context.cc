// The run's context, filled from the command line.
#include "driver/run_context.h"

namespace kelvo {

void RunContext::Take(const CommandLine& line) {
  command = line.command;
  options = line.options;
  args = line.args;
  volumeFree = line.volumeSize;
  garbleKey = line.garbleKey;
  archiveName = line.archiveName;
  archiveFile = BoundFile{line.archiveName, dos::NoHandle};
  tempArchiveFile = BoundFile{line.tempArchiveName, dos::NoHandle};
}

}  // namespace kelvo
