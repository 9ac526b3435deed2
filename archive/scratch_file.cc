// The scratch file of the entry being restored.
#include "archive/scratch_file.h"

#include <string>

namespace kelvo {

bool ScratchFile::CreateBeside(std::string_view entryName) {
  Remove();
  std::string name;
  dos::Handle h = dos::CreateBeside(entryName, ExtractTempStem, ExtractTempExt, name);
  if (h == dos::NoHandle) return false;
  file_ = BoundFile{ShortString(name), h};
  return true;
}

void ScratchFile::Remove() {
  if (file_.IsOpen()) dos::CloseAndDelete(file_.handle, file_.name.view());
  file_ = BoundFile{ShortString(), dos::NoHandle};
}

BoundFile ScratchFile::Release() {
  BoundFile released = file_;
  file_ = BoundFile{ShortString(), dos::NoHandle};
  return released;
}

}  // namespace kelvo
