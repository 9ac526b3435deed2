// Entry headers: read one (every length and size checked as it enters), write
// one with its provisional trailer, rewrite the trailer, skip the data.
#include "archive/entry_header.h"

#include <cstring>

#include "archive/block_io.h"
#include "platform/run_error.h"

namespace kelvo {

namespace {

int64_t PositionOrFail(dos::Handle file) {
  int64_t position = dos::Position(file);
  if (position < 0) RunError(RunErrorCode::DiskRead);
  return position;
}

size_t PutShortString(uint8_t* out, const ShortString& s) {
  out[0] = s.LengthByte();
  std::memcpy(out + 1, s.data(), s.size());
  return s.size() + 1;
}

}  // namespace

int16_t ReadEntryHeader(dos::Handle archive, EntryHeader& entry) {
  int64_t position = PositionOrFail(archive);
  // A device (whose position is always 0) or the very start: ask the size
  // first, as a read there could wait for input. Anywhere else the size is
  // asked only when the read gives nothing: the end of the archive (-1) or
  // a position past it (RunError 100, as a short read).
  const bool sizeFirst = position == 0;
  int64_t size = 0;
  if (sizeFirst) {
    size = dos::Size(archive);
    if (size < 0) RunError(RunErrorCode::DiskRead);
    if (position == size) return -1;
  }
  // The whole header in one read: signature, flags, [comment,] name and the
  // fixed part are at most 3 + 256 + 256 + EntryFixedSize bytes. Each field
  // is taken as the separate reads would take it (a field running past what
  // the file holds is RunError 100, a bad signature 192, in the same order),
  // then the file is put back just after the header.
  uint8_t bytes[3 + 256 + 256 + EntryFixedSize];
  size_t want = sizeof(bytes);
  if (sizeFirst && size - position < int64_t(want)) want = size_t(size - position);
  long got = dos::Read(archive, bytes, want);
  if (got < 0) RunError(RunErrorCode::DiskRead);
  if (got == 0 && !sizeFirst) {
    size = dos::Size(archive);
    if (size < 0) RunError(RunErrorCode::DiskRead);
    if (position == size) return -1;
    RunError(RunErrorCode::DiskRead);
  }
  size_t have = size_t(got), at = 0;
  auto take = [&](size_t n) {
    if (have - at < n) RunError(RunErrorCode::DiskRead);
    const uint8_t* p = bytes + at;
    at += n;
    return p;
  };
  auto takeShortString = [&](ShortString& s) {
    uint8_t length = *take(1);
    std::memcpy(s.data(), take(length), length);
    s.SetLength(length);
  };
  if (GetWord(take(2)) != EntrySignature) RunError(RunErrorCode::ArchiveDamaged);
  entry.flags = *take(1);
  if (entry.flags & FlagComment) {
    takeShortString(entry.comment);
  } else {
    entry.comment = ShortString();
  }
  takeShortString(entry.name);
  const uint8_t* fixed = take(EntryFixedSize);
  if (!dos::Seek(archive, position + int64_t(at))) RunError(RunErrorCode::DiskRead);
  DecodeEntryFixed(fixed, entry);
  // Sizes are never negative in an archive this system writes; a negative
  // one would make the walk seek backwards (and loop), so the header counts
  // as damaged.
  if (entry.originalSize < 0 || entry.packedSize < 0) RunError(RunErrorCode::ArchiveDamaged);
  return 0;
}

void WriteEntryHeader(dos::Handle archive, EntryHeader& entry) {
  // Signature, flags, [comment,] name and the first 10 fixed bytes: at most
  // 3 + 256 + 256 + 10 bytes, written at once.
  uint8_t bytes[3 + 256 + 256 + EntryFixedHead];
  PutWord(bytes, EntrySignature);
  bytes[2] = entry.flags;
  size_t n = 3;
  if (entry.flags & FlagComment) n += PutShortString(bytes + n, entry.comment);
  n += PutShortString(bytes + n, entry.name);
  EncodeEntryFixedHead(entry, bytes + n);
  n += EntryFixedHead;
  WriteExact(archive, bytes, n);
  entry.trailerPos = PositionOrFail(archive);
  RewriteEntryTrailer(archive, entry);
}

void RewriteEntryTrailer(dos::Handle archive, const EntryHeader& entry) {
  if (!dos::Seek(archive, entry.trailerPos)) RunError(RunErrorCode::DiskRead);
  uint8_t trailer[EntryTrailerSize];
  EncodeEntryTrailer(entry, trailer);
  WriteExact(archive, trailer, EntryTrailerSize);
  int64_t end = dos::Size(archive);
  if (end < 0 || !dos::Seek(archive, end)) RunError(RunErrorCode::DiskRead);
}

void SkipEntryData(dos::Handle archive, const EntryHeader& entry) {
  int64_t position = PositionOrFail(archive);
  if (!dos::Seek(archive, position + entry.packedSize)) RunError(RunErrorCode::DiskRead);
}

}  // namespace kelvo
