// The entry writer: one disk file becomes one entry (header with a
// provisional trailer, the data, the final trailer); an old entry is copied
// unchanged.
#include "archive/entry_writer.h"

#include <string>

#include "archive/block_io.h"
#include "archive/check.h"
#include "densed/block_check.h"
#include "archive/entry_header.h"
#include "archive/file_streams.h"
#include "densed/text_reduction.h"
#include "select/names.h"

namespace kelvo {

namespace {

// Reads the first block (at most `limit` bytes, at most BlockSize) into the
// block half of the encoder's WorkBuffer, adds its check to sum and decides
// whether the file is text. n := its length, the FirstBlockLength.
ArchiveResult ReadFirstBlockInto(DensedEncoder& encoder, dos::Handle file, size_t limit, size_t& n,
                                 bool& isText, uint16_t& sum) {
  uint8_t* block = encoder.BlockHalf();
  n = limit < BlockSize ? limit : BlockSize;
  if (ArchiveResult r = ReadAndCheck(file, block, n, sum); r != ArchiveResult::Ok) return r;
  isText = IsTextFile(block, n);
  return ArchiveResult::Ok;
}

}  // namespace

ArchiveResult StoredEncode(const EntryWriting& writing, dos::Handle source, dos::Handle archive,
                           int32_t& packedSize, uint16_t& checkValue, bool isText) {
  uint8_t* lower = writing.encoder.WorkBuffer();
  uint8_t* upper = writing.encoder.BlockHalf();
  int32_t size = packedSize;
  writing.observer.ProgressStarted(size);
  int32_t remaining = size;
  int32_t written = 0;
  size_t piece = size_t(size < BlockSize ? size : BlockSize);
  size_t outLen = piece;
  if (isText && size < BlockSize) outLen = piece - CompactText(upper, piece);
  if (ArchiveResult r = GarbleAndWrite(archive, upper, outLen, writing.key); r != ArchiveResult::Ok)
    return r;
  remaining -= int32_t(piece);
  written += int32_t(outLen);
  if (piece > size_t(remaining)) piece = size_t(remaining);
  while (true) {
    writing.observer.ProgressShown(1.0 - double(remaining) / double(size));
    if (remaining <= 0) break;
    size_t asked = piece;
    if (ArchiveResult r = ReadAndCheck(source, lower, piece, checkValue); r != ArchiveResult::Ok)
      return r;
    // The file is shorter than it was when measured.
    if (piece < asked) return ArchiveResult::ReadFailed;
    if (ArchiveResult r = GarbleAndWrite(archive, lower, piece, writing.key);
        r != ArchiveResult::Ok)
      return r;
    written += int32_t(piece);
    remaining -= int32_t(piece);
    if (piece > size_t(remaining)) piece = size_t(remaining);
  }
  packedSize = written;
  return ArchiveResult::Ok;
}

void EntrySource::Close() {
  if (handle != dos::NoHandle) dos::Close(handle);
  handle = dos::NoHandle;
}

ArchiveResult OpenEntrySource(std::string_view sourcePath, EntrySource& source) {
  uint8_t attributes = 0;
  dos::GetAttributes(sourcePath, attributes);
  source.attributes = attributes;
  source.handle = dos::OpenRead(sourcePath);
  if (source.handle == dos::NoHandle) return ArchiveResult::ReadFailed;
  uint32_t fileTime = 0;
  dos::GetFileTime(source.handle, fileTime);
  source.fileTime = fileTime;
  int64_t size = dos::Size(source.handle);
  // Sizes are 32-bit signed in the entry; larger files are never selected.
  if (size < 0 || size > 0x7FFFFFFF) return ArchiveResult::ReadFailed;
  source.size = int32_t(size);
  return ArchiveResult::Ok;
}

ArchiveResult ReadFirstBlock(const EntrySource& source, DensedEncoder& encoder, FirstBlock& first,
                             uint16_t& check) {
  bool isText = false;
  // The FirstBlockLength: every later block is read in pieces of this size.
  size_t length = 0;
  if (ArchiveResult r =
          ReadFirstBlockInto(encoder, source.handle, size_t(source.size), length, isText, check);
      r != ArchiveResult::Ok)
    return r;
  size_t expected = size_t(source.size < BlockSize ? source.size : BlockSize);
  // The file is shorter than it was when measured.
  if (length < expected) return ArchiveResult::ReadFailed;
  first.length = length;
  first.method = source.size <= StoredLimit ? Stored : Densed;
  if (first.method == Stored && encoder.BlockHalf()[length - 1] == CarriageReturn) isText = false;
  first.isText = isText;
  return ArchiveResult::Ok;
}

uint8_t EntryFlags(const EntryHeader& entry, bool isText, uint16_t key) {
  uint8_t flags = 0;
  if (isText) flags |= FlagText;
  if (!entry.comment.empty()) flags |= FlagComment;
  if (key != 0) flags |= FlagGarbled;
  return flags;
}

std::string SourceDirectoryText(std::string_view path) {
  size_t last = path.rfind('\\');
  if (last == std::string_view::npos) return dos::CurrentDir();
  return std::string(path.substr(0, last));
}

ArchiveResult AddFile(dos::Handle archive, std::string_view sourcePath, EntryHeader& entry,
                      const EntryWriting& writing, std::string_view storedName) {
  entry.name = ShortString(storedName.empty() ? StripDrive(sourcePath) : storedName);
  EntrySource source;
  if (ArchiveResult r = OpenEntrySource(sourcePath, source); r != ArchiveResult::Ok) return r;
  entry.attributes = source.attributes;
  entry.fileTime = source.fileTime;
  entry.originalSize = source.size;
  entry.checkValue = CheckStart;
  entry.packedSize = entry.originalSize;

  writing.observer.AddingStarted(entry.name, SourceDirectoryText(sourcePath));
  entry.comment = writing.observer.AskComment();

  if (entry.originalSize == 0) {
    entry.flags = EntryFlags(entry, false, writing.key);
    entry.method = Stored;
    if (ArchiveResult r = WriteEntryHeader(archive, entry); r != ArchiveResult::Ok) return r;
    entry.packedSize = 0;
    writing.observer.EntryWritten(entry);
    return RewriteEntryTrailer(archive, entry);
  }

  DensedEncoder& encoder = writing.encoder;
  FirstBlock first;
  if (ArchiveResult r = ReadFirstBlock(source, encoder, first, entry.checkValue);
      r != ArchiveResult::Ok)
    return r;
  entry.method = first.method;
  entry.flags = EntryFlags(entry, first.isText, writing.key);
  if (ArchiveResult r = WriteEntryHeader(archive, entry); r != ArchiveResult::Ok) return r;

  if (entry.method == Stored) {
    if (ArchiveResult r = StoredEncode(writing, source.handle, archive, entry.packedSize,
                                       entry.checkValue, first.isText);
        r != ArchiveResult::Ok)
      return r;
  } else {
    FileStreams streams = FileStreams::ForEncode(
        source.handle, uint32_t(entry.originalSize) - uint32_t(first.length), archive, writing.key,
        writing.observer);
    uint32_t packed = 0;
    CodecResult result = encoder.Encode(streams, uint32_t(entry.originalSize),
                                        uint16_t(first.length), entry.checkValue, first.isText,
                                        packed);
    if (ArchiveResult r = FailureOf(result, streams); r != ArchiveResult::Ok) return r;
    entry.packedSize = int32_t(packed);
  }

  writing.observer.EntryWritten(entry);
  source.Close();
  return RewriteEntryTrailer(archive, entry);
}

ArchiveResult CopyEntry(dos::Handle oldArchive, dos::Handle newArchive, EntryHeader& entry,
                        DensedEncoder& encoder) {
  // The copy belongs to the writing side: it moves through the encoder's
  // WorkBuffer, between the entries the encoder codes.
  uint8_t* buffer = encoder.WorkBuffer();
  int64_t remaining = entry.packedSize;
  // The whole size of the copy is known before anything of it is written: an
  // old archive that does not hold the data its header claims ends the copy
  // as it would once it ran out (ReadFailed), and a copy that would make the
  // new archive reach 2 GiB ends it at once, so that neither writes
  // gigabytes first.
  int64_t at = dos::Position(oldArchive), oldSize = dos::Size(oldArchive);
  if (at < 0 || oldSize < 0 || oldSize - at < remaining) return ArchiveResult::ReadFailed;
  const int64_t headerSize = 3 + (entry.flags & FlagComment ? 1 + int64_t(entry.comment.size()) : 0) +
                             1 + int64_t(entry.name.size()) + int64_t(EntryFixedSize);
  if (!RoomInArchive(newArchive, headerSize + remaining)) return ArchiveResult::TooLarge;
  if (ArchiveResult r = WriteEntryHeader(newArchive, entry); r != ArchiveResult::Ok) return r;
  while (remaining > 0) {
    size_t piece = remaining > int64_t(CopyPiece) ? CopyPiece : size_t(remaining);
    long got = dos::Read(oldArchive, buffer, piece);
    if (got < 0) return ArchiveResult::ReadFailed;
    // An old archive cut off inside the entry cannot be copied: the copy's
    // header would claim data that is not there, and every entry written
    // after it would be lost inside that claim. The old archive stays as it
    // was.
    if (size_t(got) != piece) return ArchiveResult::ReadFailed;
    long stored = dos::Write(newArchive, buffer, size_t(got));
    if (stored != got) return ArchiveResult::WriteFailed;
    remaining -= int64_t(piece);
  }
  return ArchiveResult::Ok;
}

}  // namespace kelvo
