// Entry headers: read one (every length and size checked as it enters), write
// one with its provisional trailer, rewrite the trailer, skip the data.
#include "archive/entry_header.h"

#include <cstring>

#include "archive/block_io.h"

namespace kelvo {

namespace {

size_t PutShortString(uint8_t* out, const ShortString& s) {
  out[0] = s.LengthByte();
  std::memcpy(out + 1, s.data(), s.size());
  return s.size() + 1;
}

}  // namespace

ArchiveResult ReadEntryHeader(dos::Handle archive, EntryHeader& entry) {
  const int64_t position = dos::Position(archive);
  if (position < 0) return ArchiveResult::ReadFailed;
  // A device (whose position is always 0) or the very start: ask the size
  // first, as a read there could wait for input. Anywhere else the size is
  // asked only when the read gives nothing: the end of the archive, or a
  // position past it (ReadFailed, as a short read).
  const bool sizeFirst = position == 0;
  int64_t size = 0;
  if (sizeFirst) {
    size = dos::Size(archive);
    if (size < 0) return ArchiveResult::ReadFailed;
    if (position == size) return ArchiveResult::End;
  }
  // The whole header in one read: signature, flags, [comment,] name and the
  // fixed part are at most 3 + 256 + 256 + EntryFixedSize bytes. Each field
  // is taken as the separate reads would take it (a field running past what
  // the file holds is ReadFailed, a bad signature DamagedHeader, in the same
  // order), then the file is put back just after the header.
  uint8_t bytes[3 + 256 + 256 + EntryFixedSize];
  size_t want = sizeof(bytes);
  if (sizeFirst && size - position < int64_t(want)) want = size_t(size - position);
  long got = dos::Read(archive, bytes, want);
  if (got < 0) return ArchiveResult::ReadFailed;
  if (got == 0 && !sizeFirst) {
    size = dos::Size(archive);
    if (size < 0 || position != size) return ArchiveResult::ReadFailed;
    return ArchiveResult::End;
  }
  const size_t have = size_t(got);
  size_t at = 0;
  // The next n bytes of the header, or nullptr when the file ends first.
  auto take = [&](size_t n) -> const uint8_t* {
    if (have - at < n) return nullptr;
    const uint8_t* p = bytes + at;
    at += n;
    return p;
  };
  auto takeShortString = [&](ShortString& s) {
    const uint8_t* length = take(1);
    if (length == nullptr) return false;
    const uint8_t* chars = take(*length);
    if (chars == nullptr) return false;
    std::memcpy(s.data(), chars, *length);
    s.SetLength(*length);
    return true;
  };
  const uint8_t* signature = take(2);
  if (signature == nullptr) return ArchiveResult::ReadFailed;
  if (GetWord(signature) != EntrySignature) return ArchiveResult::DamagedHeader;
  const uint8_t* flags = take(1);
  if (flags == nullptr) return ArchiveResult::ReadFailed;
  entry.flags = *flags;
  if (entry.flags & FlagComment) {
    if (!takeShortString(entry.comment)) return ArchiveResult::ReadFailed;
  } else {
    entry.comment = ShortString();
  }
  if (!takeShortString(entry.name)) return ArchiveResult::ReadFailed;
  const uint8_t* fixed = take(EntryFixedSize);
  if (fixed == nullptr) return ArchiveResult::ReadFailed;
  if (!dos::Seek(archive, position + int64_t(at))) return ArchiveResult::ReadFailed;
  DecodeEntryFixed(fixed, entry);
  // Sizes are never negative in an archive this system writes; a negative
  // one would make the walk seek backwards (and loop), so the header counts
  // as damaged.
  if (entry.originalSize < 0 || entry.packedSize < 0) return ArchiveResult::DamagedHeader;
  return ArchiveResult::Ok;
}

ArchiveResult WriteEntryHeader(dos::Handle archive, EntryHeader& entry) {
  // Signature, flags, [comment,] name, the first 10 fixed bytes and the
  // trailer as it stands now: at most 3 + 256 + 256 + 10 + 7 bytes, written
  // at once at the end of the archive, which they leave it at.
  uint8_t bytes[3 + 256 + 256 + EntryFixedHead + EntryTrailerSize];
  PutWord(bytes, EntrySignature);
  bytes[2] = entry.flags;
  size_t n = 3;
  if (entry.flags & FlagComment) n += PutShortString(bytes + n, entry.comment);
  n += PutShortString(bytes + n, entry.name);
  EncodeEntryFixedHead(entry, bytes + n);
  n += EntryFixedHead;
  EncodeEntryTrailer(entry, bytes + n);
  if (ArchiveResult r = WriteExact(archive, bytes, n + EntryTrailerSize); r != ArchiveResult::Ok)
    return r;
  const int64_t end = dos::Position(archive);
  if (end < 0) return ArchiveResult::ReadFailed;
  entry.trailerPos = end - int64_t(EntryTrailerSize);
  return ArchiveResult::Ok;
}

ArchiveResult RewriteEntryTrailer(dos::Handle archive, const EntryHeader& entry) {
  if (!dos::Seek(archive, entry.trailerPos)) return ArchiveResult::ReadFailed;
  uint8_t trailer[EntryTrailerSize];
  EncodeEntryTrailer(entry, trailer);
  if (ArchiveResult r = WriteExact(archive, trailer, EntryTrailerSize); r != ArchiveResult::Ok)
    return r;
  int64_t end = dos::Size(archive);
  if (end < 0 || !dos::Seek(archive, end)) return ArchiveResult::ReadFailed;
  return ArchiveResult::Ok;
}

ArchiveResult SkipEntryData(dos::Handle archive, const EntryHeader& entry) {
  int64_t position = dos::Position(archive);
  if (position < 0 || !dos::Seek(archive, position + entry.packedSize))
    return ArchiveResult::ReadFailed;
  return ArchiveResult::Ok;
}

}  // namespace kelvo
