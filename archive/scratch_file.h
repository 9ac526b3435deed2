// The scratch file an entry is restored into before it takes the entry's
// name (ExtractTempFile): made new beside the file it becomes, for this run
// alone. Whoever ends a run removes one that is left.
#pragma once
#include <list>
#include <mutex>
#include <string_view>

#include "archive/bound_file.h"

namespace kelvo {

// The scratch file's name: VERDAN, "-" and a part of the run's own, then a
// dot, 0xFB, C and F, in the directory of the entry's file. Two runs never
// share one.
constexpr const char* ExtractTempStem = "VERDAN";
constexpr const char* ExtractTempExt = ".\xFB" "CF";

class ScratchFile {
 public:
  ScratchFile() = default;
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  // Removes the one left, then makes a new scratch file in the directory the
  // entry `entryName` is restored to (dos::CreateBeside). False when it
  // cannot be made.
  bool CreateBeside(std::string_view entryName);
  // Closes and removes it while it is still the file this run made; nothing
  // when there is none.
  void Remove();
  // Gives it up, still open, name and all: it is about to take the entry's
  // name, and the caller closes it.
  BoundFile Release();
  // Gives the open file the entry's date/time and attributes ahead of taking
  // its name (on the thread that restored it, say). Not the read-only
  // attribute: the file must stay removable until it has its name.
  void Stamp(uint32_t packedTime, uint8_t attributes);
  // Whether Stamp gave it this date/time and these attributes.
  bool StampedAs(uint32_t packedTime, uint8_t attributes) const {
    return stamped_ && stampedTime_ == packedTime && stampedAttributes_ == attributes;
  }

  bool IsOpen() const { return file_.IsOpen(); }
  dos::Handle Handle() const { return file_.handle; }
  const ShortString& Name() const { return file_.name; }

 private:
  BoundFile file_{ShortString(), dos::NoHandle};
  bool stamped_ = false;
  uint32_t stampedTime_ = 0;
  uint8_t stampedAttributes_ = 0;
};

// The scratch files of the entries restored on worker threads: each made by
// the worker that restores its entry, then handed to the run's thread, which
// gives it its entry's name or removes it. Whoever ends the run removes the
// ones still here. Safe to use from several threads.
class ScratchFiles {
 public:
  ScratchFiles() = default;
  ScratchFiles(const ScratchFiles&) = delete;
  ScratchFiles& operator=(const ScratchFiles&) = delete;

  // A new place for one scratch file, kept here until Forget.
  ScratchFile& Add();
  // The file of `file` has taken its entry's name or has been removed.
  void Forget(ScratchFile& file);
  // Removes every scratch file still here.
  void RemoveAll();

 private:
  std::mutex lock_;
  std::list<ScratchFile> files_;
};

}  // namespace kelvo
