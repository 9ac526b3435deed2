// Restoring an entry into a file below a directory.
#include "lib/file_extraction.h"

#include <string>

#include "archive/entry_decode.h"
#include "archive/entry_header.h"
#include "archive/safe_name.h"
#include "archive/scratch_file.h"
#include "lib/results.h"
#include "select/names.h"

namespace kelvo::api::impl {

namespace {

ShortString Below(const ShortString& base, std::string_view name) {
  ShortString full = base;
  if (!full.empty() && full[full.size() - 1] != '\\' && full[full.size() - 1] != '/')
    full += '\\';
  full += name;
  return full;
}

// Whether something exists under the name, and whether it is a directory.
bool Exists(const ShortString& name, bool& directory) {
  uint8_t attributes = 0;
  if (!dos::GetAttributes(name.view(), attributes)) return false;
  directory = (attributes & dos::AttrDirectory) != 0;
  return true;
}

// Makes the missing directories of `dir` below `base`, outermost first, each
// reached without a link.
bool MakeDirectoriesBelow(const ShortString& base, const ShortString& dir) {
  for (size_t i = 0; i <= dir.size(); ++i) {
    if (i < dir.size() && dir[i] != '\\') continue;
    ShortString part = dir.Left(i);
    bool directory = false;
    if (Exists(Below(base, part.view()), directory)) {
      if (!directory) return false;
      continue;
    }
    if (!dos::MakeDirBelow(base.view(), part.view())) return false;
  }
  return true;
}

// The scratch file, removed unless it took the target's name.
class Scratch {
 public:
  ~Scratch() { Remove(); }
  bool Make(const ShortString& base, const ShortString& target) {
    handle_ = dos::CreateBesideBelow(base.view(), target.view(), ExtractTempStem, ExtractTempExt,
                                     name_);
    return handle_ != dos::NoHandle;
  }
  void Remove() {
    if (handle_ != dos::NoHandle) dos::CloseAndDelete(handle_, name_);
    handle_ = dos::NoHandle;
  }
  // Gives it the entry's date, time and attributes and the target's name.
  bool Place(const EntryHeader& entry, const ShortString& target, bool exists) {
    dos::SetFileTime(handle_, entry.fileTime);
    dos::Close(handle_);
    handle_ = dos::NoHandle;
    dos::SetAttributes(name_, uint8_t(entry.attributes));
    if (exists ? dos::Replace(name_, target.view()) : dos::Rename(name_, target.view()))
      return true;
    dos::SetAttributes(name_, dos::AttrArchive);
    dos::Delete(name_);
    return false;
  }
  dos::Handle handle() const { return handle_; }

 private:
  dos::Handle handle_ = dos::NoHandle;
  std::string name_;
};

}  // namespace

FileExtraction ExtractIntoFile(dos::Handle archive, const EntryHeader& header,
                               DensedDecoder& decoder, uint16_t key, EntryObserver& observer,
                               const FileTarget& target, const ExtractOptions& options) {
  if (target.checkName && (!IsSafeEntryName(target.name.view()) ||
                           dos::LinkOnPathBelow(target.base.view(), target.name.view())))
    return FileExtraction{Status::Ok, EntryOutcome::UnsafeName, false, false};
  const ShortString full = Below(target.base, target.name.view());
  const ShortString dir = DirectoryOf(target.name);
  if (!dir.empty()) {
    bool directory = false;
    bool there = Exists(Below(target.base, dir.view()), directory);
    if (there && !directory) return FileExtraction{Status::WriteFailed};
    if (!there && (!options.makeDirectories || !MakeDirectoriesBelow(target.base, dir)))
      return FileExtraction{Status::WriteFailed};
  }
  bool directory = false;
  const bool exists = Exists(full, directory);
  if (exists && directory) return FileExtraction{Status::WriteFailed};
  if (exists && !options.replaceExisting) return FileExtraction{Status::Exists};

  Scratch scratch;
  if (!scratch.Make(target.base, target.name)) return FileExtraction{Status::WriteFailed};
  DecodeResult decoded = DecodeEntryData(archive, header, decoder, key, scratch.handle(), observer);
  // A bad code-length code is damage like any other to the library.
  if (decoded.result != ArchiveResult::Ok && decoded.result != ArchiveResult::BadCodeLengthCode)
    return FileExtraction{StatusOf(decoded.result)};
  // Only a whole entry replaces a file; one that failed its check is kept
  // where there is none, for what can be salvaged from it.
  const bool place = decoded.outcome == EntryOutcome::Good ||
                     (decoded.outcome == EntryOutcome::CheckError && !exists);
  if (place && !scratch.Place(header, full, exists)) return FileExtraction{Status::WriteFailed};
  return FileExtraction{Status::Ok, decoded.outcome, decoded.checkAgrees,
                        decoded.result == ArchiveResult::BadCodeLengthCode};
}

}  // namespace kelvo::api::impl
