// The archiver's own side of restoring an entry to the disk: the library
// hands the restored bytes to the run's scratch file (made beside the
// entry's file, removed by the exit handler when the run ends before it is
// settled), and once the entry's verdict is shown the scratch file takes
// the entry's name, date, time and attributes, or goes.
#pragma once
#include <cstdint>

#include "archive/entry_observer.h"
#include "archive/scratch_file.h"
#include "kelvo/reader.hpp"
#include "select/short_string.h"

namespace kelvo {

// Takes the restored bytes into an open scratch file; a write that stores
// fewer bytes than given is a full disk.
class ScratchSink : public api::Sink {
 public:
  explicit ScratchSink(const ScratchFile& scratch) : scratch_(scratch) {}
  bool Write(const uint8_t* data, size_t size) override;
  bool Full() const override { return full_; }

 private:
  const ScratchFile& scratch_;
  bool full_ = false;
};

// Settles the scratch file of the entry `name` once its verdict is shown:
// an entry restored whole takes the name (an existing file of that name,
// read-only ones included, is replaced in one step, so it is never lost);
// one that failed its check takes it only where no file has it (a whole
// file is never replaced by bytes that failed their check; without one
// they are kept for what can be salvaged); any other goes. A scratch file
// that cannot take the name goes and the run ends with a failed write.
void SettleScratch(ScratchFile& scratch, const ShortString& name, uint32_t fileTime,
                   uint8_t attributes, EntryOutcome outcome);

}  // namespace kelvo
