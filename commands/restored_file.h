// The archiver's own side of restoring an entry to the disk: the library
// hands the restored bytes to one of the run's scratch files (made beside
// the entry's file, ahead of the entry's turn on a worker or in it, and
// removed by the exit handler when the run ends before it is settled), and
// once the entry's verdict is shown the scratch file takes the entry's
// name, date, time and attributes, or goes.
#pragma once
#include <cstdint>
#include <memory>

#include "archive/entry_observer.h"
#include "archive/scratch_file.h"
#include "kelvo/reader.hpp"
#include "select/short_string.h"

namespace kelvo {

// One of the run's scratch files as the file the library's reader restores
// an entry into. It is forgotten (removed, unless it has taken its name)
// when it is discarded or goes.
class RunScratchFile final : public api::FileSink {
 public:
  RunScratchFile(ScratchFiles& files, ScratchFile& file) : files_(files), file_(file) {}
  ~RunScratchFile() override { Discard(); }
  RunScratchFile(const RunScratchFile&) = delete;
  RunScratchFile& operator=(const RunScratchFile&) = delete;

  bool Write(const uint8_t* data, size_t size) override;
  bool Full() const override { return full_; }
  // The date/time and attributes the file is settled with (on the worker
  // that restored it whole).
  void Stamp(uint32_t dosTime, uint8_t attributes) override { file_.Stamp(dosTime, attributes); }
  void Discard() override;
  ScratchFile& File() { return file_; }

 private:
  ScratchFiles& files_;
  ScratchFile& file_;
  bool full_ = false;
  bool forgotten_ = false;
};

// Makes the run's scratch files beside the files the entries become, on any
// thread: none where one cannot be made (the reader then restores the entry
// in its turn, or fails it with a failed write).
class RunScratchMaker final : public api::ScratchMaker {
 public:
  explicit RunScratchMaker(ScratchFiles& files) : files_(files) {}
  std::unique_ptr<api::FileSink> Make(const api::Entry& entry) override;

 private:
  ScratchFiles& files_;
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
