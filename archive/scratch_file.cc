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

ScratchFile& ScratchFiles::Add() {
  std::lock_guard<std::mutex> hold(lock_);
  return files_.emplace_back();
}

void ScratchFiles::Forget(ScratchFile& file) {
  std::lock_guard<std::mutex> hold(lock_);
  for (auto it = files_.begin(); it != files_.end(); ++it) {
    if (&*it == &file) {
      it->Remove();  // nothing when it has taken its name
      files_.erase(it);
      return;
    }
  }
}

void ScratchFiles::RemoveAll() {
  std::lock_guard<std::mutex> hold(lock_);
  for (ScratchFile& file : files_) file.Remove();
  files_.clear();
}

}  // namespace kelvo
