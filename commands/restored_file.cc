// The run's scratch file as the library's sink, and its settling.
#include "commands/restored_file.h"

#include "platform/dos.h"
#include "platform/run_error.h"

namespace kelvo {

namespace {

bool FileThere(const ShortString& name) {
  uint8_t attributes;
  return dos::GetAttributes(name.view(), attributes);
}

}  // namespace

bool RunScratchFile::Write(const uint8_t* data, size_t size) {
  long stored = dos::Write(file_.Handle(), data, size);
  // A negative count is a failed write and leaves full_ as it was; a count below size, say 100 of
  // 512 bytes, is taken as a full disk. Both return false.
  if (stored < 0) return false;
  full_ = size_t(stored) < size;
  return !full_;
}

void RunScratchFile::Discard() {
  // The destructor calls Discard again, so the flag keeps file_ from being handed to Forget twice.
  if (forgotten_) return;
  forgotten_ = true;
  files_.Forget(file_);
}

std::unique_ptr<api::FileSink> RunScratchMaker::Make(const api::Entry& entry) {
  ScratchFile& file = files_.Add();
  if (!file.CreateBeside(entry.name.bytes)) {
    files_.Forget(file);
    return nullptr;
  }
  return std::make_unique<RunScratchFile>(files_, file);
}

void SettleScratch(ScratchFile& scratch, const ShortString& name, uint32_t fileTime,
                   uint8_t attributes, EntryOutcome outcome) {
  const bool whole = outcome == EntryOutcome::Good;
  if (!whole && !(outcome == EntryOutcome::CheckError && !FileThere(name))) {
    scratch.Remove();
    return;
  }
  // Asked before Release takes the file out of scratch; a stamp that already matches spares both
  // settings below.
  const bool stamped = scratch.StampedAs(fileTime, attributes);
  BoundFile file = scratch.Release();
  if (!stamped) dos::SetFileTime(file.handle, fileTime);
  dos::Close(file.handle);
  // Set by name after the close but before the rename, so the entry's name appears with its
  // attributes already in place.
  if (!stamped) dos::SetAttributes(file.name.view(), attributes);
  if (!dos::RenameOrReplace(file.name.view(), name)) {
    // It may carry the entry's read-only attribute by now.
    dos::SetAttributes(file.name.view(), dos::AttrArchive);
    dos::Delete(file.name.view());
    RunError(RunErrorCode::DiskWrite);
  }
}

}  // namespace kelvo
