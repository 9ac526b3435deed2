// The run's shared state and its initial values.
#include "select/run_state.h"

namespace kelvo {

Command TheCommand = Command::Usage;
Options TheOptions;
ArgList Args;
int32_t VolumeFree = NoVolumeSize;
uint16_t GarbleKey = 0;
// NUL is the DOS null device, so a name not yet set stands for no disk file.
ShortString ArchiveName = "NUL";
ShortString TempArchiveName = "NUL";
BoundFile ArchiveFile;
BoundFile TempArchiveFile;
uint32_t StartTime = 0;
bool BuildingArchive = false;
DensedEncoder* TheEncoder = nullptr;
DensedDecoder* TheDecoder = nullptr;
FileList TheFileList;
int32_t SelectedCount = 0;

// TheFileList, SelectedCount, StartTime, TheEncoder and TheDecoder are not touched here and keep
// their values across the call; FileList::Init is what empties the list.
void ResetRunState() {
  TheCommand = Command::Usage;
  TheOptions = Options();
  Args = ArgList();
  VolumeFree = NoVolumeSize;
  GarbleKey = 0;
  ArchiveName = "NUL";
  TempArchiveName = "NUL";
  ArchiveFile = BoundFile();
  TempArchiveFile = BoundFile();
  dos::ReleaseLocks();
  BuildingArchive = false;
}

}  // namespace kelvo
