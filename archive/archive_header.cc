// The archive header: opening and creating archive files, the self-extractor
// prefix, and the header's 8 bytes.
#include "archive/archive_header.h"

#include <string>

#include "archive/block_io.h"
#include "archive/new_copy_name.h"
#include "select/case_tables.h"

namespace kelvo {

namespace {

ArchiveResult SeekTo(dos::Handle file, int64_t position) {
  return dos::Seek(file, position) ? ArchiveResult::Ok : ArchiveResult::ReadFailed;
}

// Whether a file (anything but a directory) has the name.
bool FileThere(const ShortString& name) {
  uint8_t attributes = 0;
  return dos::GetAttributes(name.view(), attributes) && !(attributes & dos::AttrDirectory);
}

}  // namespace

ArchiveResult ClaimArchive(const BoundFile& file) {
  if (dos::LockForRun(file.name.view()) == dos::LockResult::Busy) return ArchiveResult::InUse;
  return ArchiveResult::Ok;
}

ArchiveResult OpenArchive(BoundFile& file, ArchiveHeader& header, ArchiveAccess access) {
  header.name = file.name;
  header.selfExtracting = false;
  file.Close();
  if (access == ArchiveAccess::Write) {
    if (ArchiveResult r = ClaimArchive(file); r != ArchiveResult::Ok) return r;
    file.handle = dos::OpenReadWrite(file.name);
  } else {
    dos::LockResult lock;
    file.handle = dos::OpenReadShared(file.name.view(), lock);
    if (lock == dos::LockResult::Busy) return ArchiveResult::InUse;
  }
  if (file.handle == dos::NoHandle) return ArchiveResult::NotFound;
  return ReadArchiveHeader(file.handle, header);
}

ArchiveResult CreateNewArchive(BoundFile& newArchive, const BoundFile& archive,
                               ArchiveHeader& header, std::span<const uint8_t> stub) {
  newArchive.Close();
  // X.<0xFB>CA would be its own new copy: creating that would write over it.
  if (SameDosName(newArchive.name, archive.name)) return ArchiveResult::NamedAsNewCopy;
  std::string name(newArchive.name.view());
  dos::LockResult lock;
  newArchive.handle = dos::CreateOwnNew(name, lock);
  if (lock == dos::LockResult::Busy) return ArchiveResult::InUse;
  if (newArchive.handle == dos::NoHandle) return ArchiveResult::WriteFailed;
  if (name != newArchive.name.view()) newArchive.name = ShortString(name);
  // Every run that writes this archive meets at its new copy; the archive
  // itself was opened (and locked) by this run, or was missing when the run
  // looked. One that is there now and not held was put in place by another
  // run meanwhile: writing a new archive over it would lose that run's work.
  if (FileThere(archive.name) && !dos::HoldsFile(archive.name.view())) return ArchiveResult::InUse;
  header.name = newArchive.name;
  return WriteArchiveHeader(newArchive.handle, header, stub);
}

ArchiveResult ReadArchiveHeader(dos::Handle file, ArchiveHeader& header) {
  header.selfExtracting = false;
  if (ArchiveResult r = SeekTo(file, 0); r != ArchiveResult::Ok) return r;
  uint8_t word[2];
  if (ArchiveResult r = ReadExact(file, word, 2); r != ArchiveResult::Ok) return r;
  if (word[0] == 'M' && word[1] == 'Z') {
    // A self-extracting archive: the stub's word at offset 18 gives the
    // position of the archive header.
    header.selfExtracting = true;
    if (ArchiveResult r = SeekTo(file, SfxOffsetWordPos); r != ArchiveResult::Ok) return r;
    if (ArchiveResult r = ReadExact(file, word, 2); r != ArchiveResult::Ok) return r;
    if (ArchiveResult r = SeekTo(file, GetWord(word)); r != ArchiveResult::Ok) return r;
    if (ArchiveResult r = ReadExact(file, word, 2); r != ArchiveResult::Ok) return r;
  }
  header.signature = GetWord(word);
  if (header.signature != ArchiveSignature) return ArchiveResult::NotAnArchive;
  uint8_t rest[ArchiveHeaderSize - 2];
  if (ArchiveResult r = ReadExact(file, rest, 1); r != ArchiveResult::Ok) return r;
  header.version = rest[0];
  if (header.version > FormatVersion) return ArchiveResult::NewerVersion;
  if (ArchiveResult r = ReadExact(file, rest + 1, 5); r != ArchiveResult::Ok) return r;
  header.flags = rest[1];
  header.created = GetLong(rest + 2);
  return ArchiveResult::Ok;
}

bool IsKelvoArchive(std::string_view name) {
  dos::Handle file = dos::OpenRead(name);
  if (file == dos::NoHandle) return false;
  uint8_t word[2];
  bool read = ReadExact(file, word, 2) == ArchiveResult::Ok;
  if (read && word[0] == 'M' && word[1] == 'Z') {
    read = dos::Seek(file, SfxOffsetWordPos) && ReadExact(file, word, 2) == ArchiveResult::Ok &&
           dos::Seek(file, GetWord(word)) && ReadExact(file, word, 2) == ArchiveResult::Ok;
  }
  dos::Close(file);
  return read && GetWord(word) == ArchiveSignature;
}

ArchiveResult WriteArchiveHeader(dos::Handle file, ArchiveHeader& header,
                                 std::span<const uint8_t> stub) {
  if (ArchiveResult r = SeekTo(file, 0); r != ArchiveResult::Ok) return r;
  if (!stub.empty()) {
    if (ArchiveResult r = WriteExact(file, stub.data(), stub.size()); r != ArchiveResult::Ok)
      return r;
    // The archive starts with a program: it gets execute permission with it.
    dos::MakeRunnable(file);
  }
  header.signature = ArchiveSignature;
  header.version = FormatVersion;
  header.flags = 0;
  // The date and the time of one moment: read apart, a header written at
  // midnight could get the time of one day and the date of the next.
  header.created = dos::PackedNow();
  uint8_t bytes[ArchiveHeaderSize];
  EncodeArchiveHeader(header, bytes);
  return WriteExact(file, bytes, ArchiveHeaderSize);
}

}  // namespace kelvo
