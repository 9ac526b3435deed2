// The scratch file of the entry being restored.
#include "archive/scratch_file.h"

#include <string>

namespace kelvo {

// Takes a scratch file from CreateBeside through an optional Stamp to either Release or Remove.
// Both of these leave the object empty, so a later Remove does nothing to a file that was given
// up. ScratchFiles keeps such objects in a list, whose elements stay put while others come and go,
// so a reference from Add holds until Forget or RemoveAll.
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
  stamped_ = false;
}

BoundFile ScratchFile::Release() {
  BoundFile released = file_;
  file_ = BoundFile{ShortString(), dos::NoHandle};
  stamped_ = false;
  return released;
}

void ScratchFile::Stamp(uint32_t packedTime, uint8_t attributes) {
  // Cleared first, so that a failure below leaves StampedAs false even after an earlier stamp
  // succeeded.
  stamped_ = false;
  if (!file_.IsOpen() || (attributes & dos::AttrReadOnly) != 0) return;
  if (!dos::SetFileTime(file_.handle, packedTime) || !dos::SetOpenAttributes(file_.handle, attributes))
    return;
  stamped_ = true;
  stampedTime_ = packedTime;
  stampedAttributes_ = attributes;
}

ScratchFile& ScratchFiles::Add() {
  std::lock_guard<std::mutex> hold(lock_);
  return files_.emplace_back();
}

void ScratchFiles::Forget(ScratchFile& file) {
  std::lock_guard<std::mutex> hold(lock_);
  for (auto it = files_.begin(); it != files_.end(); ++it) {
    // Matched by address, so it must be the very object Add returned.
    if (&*it == &file) {
      it->Remove();  // nothing when it has taken its name
      files_.erase(it);
      return;
    }
  }
}

// The lock guards the list, not a worker's use of its own file: references from Add must be out of
// use by now.
void ScratchFiles::RemoveAll() {
  std::lock_guard<std::mutex> hold(lock_);
  for (ScratchFile& file : files_) file.Remove();
  files_.clear();
}

}  // namespace kelvo
