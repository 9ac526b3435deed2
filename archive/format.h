// The records of the archive file: the 8-byte archive header, the entry
// header with its optional comment and 17 fixed bytes, the flag bits and the
// method codes, and their little-endian byte layout.
#pragma once
#include <cstddef>
#include <cstdint>

#include "select/short_string.h"

namespace kelvo {

constexpr uint16_t ArchiveSignature = 0x0437;
constexpr uint16_t EntrySignature = 0x0337;
constexpr uint8_t FormatVersion = 16;
constexpr size_t ArchiveHeaderSize = 8;
// attributes, fileTime, originalSize (final when first written) ...
constexpr size_t EntryFixedHead = 10;
// ... then the trailer: packedSize, checkValue, method (rewritten in place).
constexpr size_t EntryTrailerSize = 7;
constexpr size_t EntryFixedSize = EntryFixedHead + EntryTrailerSize;  // 17
// Offset of the word in an executable's header that gives the position of
// the archive header behind a self-extractor prefix.
constexpr int64_t SfxOffsetWordPos = 18;

// Entry flag bits; all other bits are written as 0 and ignored.
constexpr uint8_t FlagText = 0x01;
constexpr uint8_t FlagComment = 0x02;
constexpr uint8_t FlagGarbled = 0x04;

// Method codes.
constexpr uint8_t Stored = 0;
constexpr uint8_t Packed = 1;  // a name only: never written, never decoded
constexpr uint8_t Densed = 2;

struct ArchiveHeader {
  uint16_t signature = ArchiveSignature;
  uint8_t version = FormatVersion;
  uint8_t flags = 0;  // reserved: written as 0, never interpreted
  uint32_t created = 0;  // DOS packed date/time the file was written
  ShortString name;      // the file's name as opened or created
  // Read behind a self-extractor stub: a rewrite keeps the stub, and the
  // entries are never unscrambled.
  bool selfExtracting = false;
};

struct EntryHeader {
  uint8_t flags = 0;
  ShortString comment;  // on disk only when FlagComment is set
  ShortString name;
  uint16_t attributes = 0;
  uint32_t fileTime = 0;
  int32_t originalSize = 0;
  int32_t packedSize = 0;
  uint16_t checkValue = 0;
  uint8_t method = Stored;
  int64_t trailerPos = 0;  // where the 7-byte trailer was written
};

// Little-endian field access.
inline uint16_t GetWord(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t GetLong(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline void PutWord(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
inline void PutLong(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

// The 8 bytes of an archive header.
void EncodeArchiveHeader(const ArchiveHeader& header, uint8_t out[ArchiveHeaderSize]);
// The first 10 and the last 7 of the 17 fixed bytes of an entry header.
void EncodeEntryFixedHead(const EntryHeader& entry, uint8_t out[EntryFixedHead]);
void EncodeEntryTrailer(const EntryHeader& entry, uint8_t out[EntryTrailerSize]);
void DecodeEntryFixed(const uint8_t in[EntryFixedSize], EntryHeader& entry);

// MS-DOS packed date/time: time in the low word, date in the high word.
struct UnpackedTime {
  int year, month, day, hours, minutes, seconds;
};
UnpackedTime UnpackDosTime(uint32_t packed);

}  // namespace kelvo
