// Byte layout of the archive and entry header records.
#include "archive/format.h"

namespace kelvo {

// Lays out the header records byte by byte in little-endian order, so struct padding and the
// host's byte order never reach the disk. An entry's 17 fixed bytes are written as two pieces but
// decoded as one: trailer offsets 0, 4 and 6 are offsets 10, 14 and 16 in DecodeEntryFixed.
void EncodeArchiveHeader(const ArchiveHeader& header, uint8_t out[ArchiveHeaderSize]) {
  PutWord(out, header.signature);
  out[2] = header.version;
  out[3] = header.flags;
  PutLong(out + 4, header.created);
}

void EncodeEntryFixedHead(const EntryHeader& entry, uint8_t out[EntryFixedHead]) {
  PutWord(out, entry.attributes);
  PutLong(out + 2, entry.fileTime);
  PutLong(out + 6, uint32_t(entry.originalSize));
}

void EncodeEntryTrailer(const EntryHeader& entry, uint8_t out[EntryTrailerSize]) {
  PutLong(out, uint32_t(entry.packedSize));
  PutWord(out + 4, entry.checkValue);
  out[6] = entry.method;
}

void DecodeEntryFixed(const uint8_t in[EntryFixedSize], EntryHeader& entry) {
  entry.attributes = GetWord(in);
  entry.fileTime = GetLong(in + 2);
  entry.originalSize = int32_t(GetLong(in + 6));
  entry.packedSize = int32_t(GetLong(in + 10));
  entry.checkValue = GetWord(in + 14);
  entry.method = in[16];
}

UnpackedTime UnpackDosTime(uint32_t packed) {
  UnpackedTime t;
  // Seconds are stored halved, so a stored 29 gives 58. No field is range-checked: a packed value
  // of 0 gives month 0 and day 0 of 1980.
  t.seconds = int(packed & 0x1F) * 2;
  t.minutes = int((packed >> 5) & 0x3F);
  t.hours = int((packed >> 11) & 0x1F);
  t.day = int((packed >> 16) & 0x1F);
  t.month = int((packed >> 21) & 0x0F);
  t.year = 1980 + int(packed >> 25);
  return t;
}

}  // namespace kelvo
