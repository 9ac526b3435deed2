// The archive header: opening and creating archive files, the self-extractor
// prefix, and the header's 8 bytes.
#include "archive/archive_header.h"

#include "archive/block_io.h"
#include "archive/sfx_image.h"
#include "platform/run_error.h"

namespace kelvo {

namespace {

void SeekOrFail(dos::Handle file, int64_t position) {
  if (!dos::Seek(file, position)) RunError(100);
}

void CloseIfOpen(BoundFile& file) {
  if (file.IsOpen()) {
    dos::Close(file.handle);
    file.handle = dos::NoHandle;
  }
}

}  // namespace

void OpenArchive(BoundFile& file, ArchiveHeader& header, ArchiveAccess access) {
  header.name = file.name;
  CloseIfOpen(file);
  file.handle = access == ArchiveAccess::Write ? dos::OpenReadWrite(file.name)
                                               : dos::OpenRead(file.name);
  if (file.handle == dos::NoHandle) RunError(193);
  ReadArchiveHeader(file.handle, header);
  if (!(header.name == TempArchiveName)) ShowArchiveTitle(header.name, TitleOpen, header);
}

void CreateArchive(BoundFile& file, ArchiveHeader& header) {
  header.name = file.name;
  CloseIfOpen(file);
  file.handle = dos::Create(file.name);
  if (file.handle == dos::NoHandle) RunError(101);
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
  if (header.signature != ArchiveSignature) RunError(191);
  uint8_t rest[ArchiveHeaderSize - 2];
  ReadExact(file, rest, 1);
  header.version = rest[0];
  if (header.version > FormatVersion) RunError(190);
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
