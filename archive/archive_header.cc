// The archive header: opening and creating archive files, the self-extractor
// prefix, and the header's 8 bytes.
#include "archive/archive_header.h"

#include "archive/block_io.h"
#include "archive/sfx_image.h"
#include "platform/run_error.h"
#include "select/case_tables.h"

namespace kelvo {

namespace {

void SeekOrFail(dos::Handle file, int64_t position) {
  if (!dos::Seek(file, position)) RunError(RunErrorCode::DiskRead);
}

void CloseIfOpen(BoundFile& file) {
  if (file.IsOpen()) {
    dos::Close(file.handle);
    file.handle = dos::NoHandle;
  }
}

}  // namespace

void ClaimArchive(const BoundFile& file) {
  if (dos::LockForRun(file.name.view()) == dos::LockResult::Busy) RunError(RunErrorCode::ArchiveInUse);
}

void OpenArchive(BoundFile& file, ArchiveHeader& header, ArchiveAccess access) {
  header.name = file.name;
  CloseIfOpen(file);
  if (access == ArchiveAccess::Write) {
    ClaimArchive(file);
    file.handle = dos::OpenReadWrite(file.name);
  } else {
    dos::LockResult lock;
    file.handle = dos::OpenReadShared(file.name.view(), lock);
    if (lock == dos::LockResult::Busy) RunError(RunErrorCode::ArchiveInUse);
  }
  if (file.handle == dos::NoHandle) RunError(RunErrorCode::ArchiveNotFound);
  ReadArchiveHeader(file.handle, header);
  if (!(header.name == TempArchiveName)) ShowArchiveTitle(header.name, TitleOpen, header);
}

namespace {

bool SameDosName(ShortString a, ShortString b) {
  UpperString(a);
  UpperString(b);
  return a == b;
}

// Whether a file (anything but a directory) has the name.
bool FileThere(const ShortString& name) {
  uint8_t attributes = 0;
  return dos::GetAttributes(name.view(), attributes) && !(attributes & dos::AttrDirectory);
}

// The new archive: see CreateArchive.
void CreateNewArchive(BoundFile& file) {
  // X.<0xFB>CA would be its own new copy: creating that would write over it.
  if (SameDosName(file.name, ArchiveFile.name)) RunError(RunErrorCode::ArchiveNamedAsNewCopy);
  std::string name(file.name.view());
  dos::LockResult lock;
  file.handle = dos::CreateOwnNew(name, lock);
  if (lock == dos::LockResult::Busy) RunError(RunErrorCode::ArchiveInUse);
  if (file.handle == dos::NoHandle) RunError(RunErrorCode::DiskWrite);
  if (name != file.name.view()) {
    file.name = ShortString(name);
    TempArchiveName = file.name;
  }
  // Every run that writes this archive meets at its new copy; the archive
  // itself was opened (and locked) by this run, or was missing when the run
  // looked. One that is there now and not held was put in place by another
  // run meanwhile: writing a new archive over it would lose that run's work.
  if (FileThere(ArchiveFile.name) && !dos::HoldsFile(ArchiveFile.name.view()))
    RunError(RunErrorCode::ArchiveInUse);
}

}  // namespace

void CreateArchive(BoundFile& file, ArchiveHeader& header) {
  CloseIfOpen(file);
  if (&file == &TempArchiveFile) {
    CreateNewArchive(file);
  } else {
    file.handle = dos::Create(file.name);
    if (file.handle == dos::NoHandle) RunError(RunErrorCode::DiskWrite);
  }
  header.name = file.name;
  WriteArchiveHeader(file.handle, header);
}

void ReadArchiveHeader(dos::Handle file, ArchiveHeader& header) {
  SeekOrFail(file, 0);
  uint8_t word[2];
  ReadExact(file, word, 2);
  if (word[0] == 'M' && word[1] == 'Z') {
    // A self-extracting archive: a rewrite keeps the stub, and its entries
    // are never unscrambled.
    TheOptions.sfx = true;
    GarbleKey = 0;
    SeekOrFail(file, SfxOffsetWordPos);
    ReadExact(file, word, 2);
    SeekOrFail(file, GetWord(word));
    ReadExact(file, word, 2);
  }
  header.signature = GetWord(word);
  if (header.signature != ArchiveSignature) RunError(RunErrorCode::NotKelvoFormat);
  uint8_t rest[ArchiveHeaderSize - 2];
  ReadExact(file, rest, 1);
  header.version = rest[0];
  if (header.version > FormatVersion) RunError(RunErrorCode::NewerVersion);
  ReadExact(file, rest + 1, 5);
  header.flags = rest[1];
  header.created = GetLong(rest + 2);
}

bool IsKelvoArchive(std::string_view name) {
  dos::Handle file = dos::OpenRead(name);
  if (file == dos::NoHandle) return false;
  uint8_t word[2];
  bool read = TryReadExact(file, word, 2) == IoResult::Ok;
  if (read && word[0] == 'M' && word[1] == 'Z') {
    read = dos::Seek(file, SfxOffsetWordPos) && TryReadExact(file, word, 2) == IoResult::Ok &&
           dos::Seek(file, GetWord(word)) && TryReadExact(file, word, 2) == IoResult::Ok;
  }
  dos::Close(file);
  return read && GetWord(word) == ArchiveSignature;
}

void WriteArchiveHeader(dos::Handle file, ArchiveHeader& header) {
  SeekOrFail(file, 0);
  if (TheOptions.sfx) WriteSfxImage(file);
  dos::TimeOfDay time = dos::GetTime();
  dos::Date date = dos::GetDate();
  header.signature = ArchiveSignature;
  header.version = FormatVersion;
  header.flags = 0;
  header.created =
      PackDosTime(date.year, date.month, date.day, time.hours, time.minutes, time.seconds);
  uint8_t bytes[ArchiveHeaderSize];
  EncodeArchiveHeader(header, bytes);
  WriteExact(file, bytes, ArchiveHeaderSize);
}

}  // namespace kelvo
