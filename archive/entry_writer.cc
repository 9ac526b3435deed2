// The entry writer: one disk file becomes one entry (header with a
// provisional trailer, the data, the final trailer); an old entry is copied
// unchanged.
#include "archive/entry_writer.h"

#include <climits>
#include <cstdio>
#include <string>

#include "archive/block_io.h"
#include "archive/check.h"
#include "archive/display.h"
#include "archive/entry_header.h"
#include "archive/file_streams.h"
#include "densed/densed.h"
#include "densed/text_reduction.h"
#include "editions/archive_texts.h"
#include "editions/edition.h"
#include "platform/run_error.h"
#include "select/elapsed.h"
#include "select/names.h"
#include "select/run_state.h"

namespace kelvo {

namespace {

// Every character of the path before its last backslash, or the current
// directory when there is none.
std::string DirectoryText(std::string_view path) {
  size_t last = path.rfind('\\');
  if (last == std::string_view::npos) return dos::CurrentDir();
  return std::string(path.substr(0, last));
}

uint8_t FlagsFor(const EntryHeader& entry, bool isText) {
  uint8_t flags = 0;
  if (isText) flags |= FlagText;
  if (!entry.comment.empty()) flags |= FlagComment;
  if (GarbleKey != 0) flags |= FlagGarbled;
  return flags;
}

// packed / original in percent, in 4 characters, one decimal when it shrank.
std::string RatioText(int32_t packed, int32_t original) {
  char field[32];
  double ratio = double(packed) / double(original) * 100.0;
  std::snprintf(field, sizeof field, packed < original ? "%4.1f" : "%4.0f", ratio);
  return std::string(field) + ArchiveText.ratioTail;
}

}  // namespace

uint16_t AnalyseFirstBlock(DensedEncoder& encoder, dos::Handle file, size_t limit, bool& isText,
                           uint16_t& sum) {
  uint8_t* block = encoder.BlockHalf();
  size_t n = limit < BlockSize ? limit : BlockSize;
  ReadAndCheck(file, block, n, sum);
  isText = IsTextFile(block, n);
  return uint16_t(n);
}

void StoredEncode(DensedEncoder& encoder, dos::Handle source, dos::Handle archive,
                  int32_t& packedSize, uint16_t& checkValue, bool isText) {
  uint8_t* lower = encoder.WorkBuffer();
  uint8_t* upper = encoder.BlockHalf();
  int32_t size = packedSize;
  ProgressStart(size);
  int32_t remaining = size;
  int32_t written = 0;
  size_t piece = size_t(size < BlockSize ? size : BlockSize);
  size_t outLen = piece;
  if (isText && size < BlockSize) outLen = piece - CompactText(upper, piece);
  GarbleAndWrite(archive, upper, outLen);
  remaining -= int32_t(piece);
  written += int32_t(outLen);
  if (piece > size_t(remaining)) piece = size_t(remaining);
  while (true) {
    ProgressShow(1.0 - double(remaining) / double(size));
    if (remaining <= 0) break;
    size_t asked = piece;
    ReadAndCheck(source, lower, piece, checkValue);
    // The file is shorter than it was when measured.
    if (piece < asked) RunError(RunErrorCode::DiskRead);
    GarbleAndWrite(archive, lower, piece);
    written += int32_t(piece);
    remaining -= int32_t(piece);
    if (piece > size_t(remaining)) piece = size_t(remaining);
  }
  packedSize = written;
}

int16_t AddFile(dos::Handle archive, std::string_view sourcePath, std::string_view verb,
                EntryHeader& entry, std::string_view storedName) {
  const uint32_t started = ClockMs();
  entry.name = ShortString(storedName.empty() ? StripDrive(sourcePath) : storedName);
  uint8_t attributes = 0;
  dos::GetAttributes(sourcePath, attributes);
  entry.attributes = attributes;
  dos::Handle file = dos::OpenRead(sourcePath);
  if (file == dos::NoHandle) RunError(RunErrorCode::DiskRead);
  uint32_t fileTime = 0;
  dos::GetFileTime(file, fileTime);
  entry.fileTime = fileTime;
  int64_t size = dos::Size(file);
  // Sizes are 32-bit signed in the entry; larger files are never selected.
  if (size < 0 || size > 0x7FFFFFFF) RunError(RunErrorCode::DiskRead);
  entry.originalSize = int32_t(size);
  entry.checkValue = CheckStart;
  entry.packedSize = entry.originalSize;

  ShowEntryName(verb, entry.name, DirectoryText(sourcePath));

  entry.comment = ShortString();
  if (TheOptions.comment) {
    dos::WriteOut(ArchiveText.commentPrompt);
    dos::FlushOut();
    entry.comment = ShortString(dos::ReadLine());  // cut at 255
    if (entry.comment.empty()) TheOptions.comment = false;
  }

  if (entry.originalSize == 0) {
    entry.flags = FlagsFor(entry, false);
    entry.method = Stored;
    WriteEntryHeader(archive, entry);
    dos::WriteOut(ArchiveText.emptyRatio);
    // The editions that time every file show one second for an empty one.
    if (TheEdition.showFileTimes) dos::WriteOut(FormatElapsed(1000));
    dos::WriteOut("\n");
    entry.packedSize = 0;
    entry.method = Stored;
    RewriteEntryTrailer(archive, entry);
    dos::Close(file);
    return 0;
  }

  DensedEncoder& encoder = *TheEncoder;
  bool isText = false;
  // The FirstBlockLength: every later block is read in pieces of this size.
  const uint16_t firstBlockLength =
      AnalyseFirstBlock(encoder, file, size_t(entry.originalSize), isText, entry.checkValue);
  size_t expected = size_t(entry.originalSize < BlockSize ? entry.originalSize : BlockSize);
  // The file is shorter than it was when measured.
  if (firstBlockLength < expected) RunError(RunErrorCode::DiskRead);
  entry.method = entry.originalSize <= StoredLimit ? Stored : Densed;
  if (entry.method == Stored && encoder.BlockHalf()[firstBlockLength - 1] == CarriageReturn) isText = false;
  entry.flags = FlagsFor(entry, isText);
  WriteEntryHeader(archive, entry);

  if (entry.method == Stored) {
    StoredEncode(encoder, file, archive, entry.packedSize, entry.checkValue, isText);
  } else {
    FileStreams streams = FileStreams::ForEncode(
        file, uint32_t(entry.originalSize) - firstBlockLength, archive);
    uint32_t packed = 0;
    CodecResult result = encoder.Encode(streams, uint32_t(entry.originalSize), firstBlockLength,
                                        entry.checkValue, isText, packed);
    EndRunOnCodecFailure(result, streams);
    entry.packedSize = int32_t(packed);
  }

  dos::WriteOut(RatioText(entry.packedSize, entry.originalSize));
  if (TheEdition.showFileTimes) dos::WriteOut(FormatElapsed(ElapsedSince(started)));
  dos::WriteOut("\n");
  dos::Close(file);
  RewriteEntryTrailer(archive, entry);
  // Without a volume size the free space is never used up (an archive past
  // 2 GiB must not start splitting into volumes).
  if (VolumeFree != NoVolumeSize) {
    int64_t left = int64_t(VolumeFree) - (int64_t(entry.name.size()) + entry.packedSize + 24);
    VolumeFree = int32_t(left < INT32_MIN ? INT32_MIN : left);
  }
  return 0;
}

void CopyEntry(dos::Handle oldArchive, dos::Handle newArchive, EntryHeader& entry) {
  // The copy belongs to the writing side: it moves through the encoder's
  // WorkBuffer, between the entries the encoder codes.
  uint8_t* buffer = TheEncoder->WorkBuffer();
  int64_t remaining = entry.packedSize;
  // The whole size of the copy is known before anything of it is written: an
  // old archive that does not hold the data its header claims ends the run
  // as the copy would once it ran out ("Disk read error."), and a copy that
  // would make the new archive reach 2 GiB ends it at once, so that neither
  // writes gigabytes first.
  int64_t at = dos::Position(oldArchive), oldSize = dos::Size(oldArchive);
  if (at < 0 || oldSize < 0 || oldSize - at < remaining) RunError(RunErrorCode::DiskRead);
  const int64_t headerSize = 3 + (entry.flags & FlagComment ? 1 + int64_t(entry.comment.size()) : 0) +
                             1 + int64_t(entry.name.size()) + int64_t(EntryFixedSize);
  if (!RoomInArchive(newArchive, headerSize + remaining)) RunError(RunErrorCode::ArchiveTooLarge);
  WriteEntryHeader(newArchive, entry);
  while (remaining > 0) {
    size_t piece = remaining > int64_t(CopyPiece) ? CopyPiece : size_t(remaining);
    long got = dos::Read(oldArchive, buffer, piece);
    if (got < 0) RunError(RunErrorCode::DiskRead);
    // An old archive cut off inside the entry cannot be copied: the copy's
    // header would claim data that is not there, and every entry written
    // after it would be lost inside that claim. The run ends with "Disk read
    // error." and the old archive stays as it was.
    if (size_t(got) != piece) RunError(RunErrorCode::DiskRead);
    long stored = dos::Write(newArchive, buffer, size_t(got));
    if (stored != got) RunError(RunErrorCode::DiskWrite);
    remaining -= int64_t(piece);
  }
}

}  // namespace kelvo
