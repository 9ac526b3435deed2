// Entries and archive headers as the interface shows them; DOS dates.
#include "lib/entries.h"

#include "lib/text.h"
#include "platform/dos.h"

namespace kelvo::api {

DateTime UnpackDosTime(uint32_t packed) {
  UnpackedTime t = kelvo::UnpackDosTime(packed);
  return DateTime{t.year, t.month, t.day, t.hours, t.minutes, t.seconds};
}

uint32_t PackDosTime(const DateTime& t) {
  // The date in the high word (years from 1980, month, day), the time in the
  // low word (hours, minutes, seconds halved), as the archive headers hold it.
  uint32_t date = (uint32_t(t.year - 1980) << 9) | (uint32_t(t.month) << 5) | uint32_t(t.day);
  uint32_t time = (uint32_t(t.hour) << 11) | (uint32_t(t.minute) << 5) | uint32_t(t.second / 2);
  return (date << 16) | (time & 0xFFFF);
}

namespace impl {

Entry EntryOf(const EntryHeader& header, int volume, int64_t headerOffset) {
  Entry entry;
  entry.name = TextOf(header.name.view());
  entry.hasComment = (header.flags & FlagComment) != 0;
  if (entry.hasComment) entry.comment = TextOf(header.comment.view());
  entry.originalSize = uint32_t(header.originalSize);
  entry.packedSize = uint32_t(header.packedSize);
  entry.dosTime = header.fileTime;
  entry.attributes = header.attributes;
  entry.checkValue = header.checkValue;
  entry.method = header.method;
  entry.text = (header.flags & FlagText) != 0;
  entry.garbled = (header.flags & FlagGarbled) != 0;
  entry.volume = volume;
  entry.headerOffset = uint64_t(headerOffset);
  return entry;
}

ArchiveInfo InfoOf(const ArchiveHeader& header, int volume) {
  ArchiveInfo info;
  info.name = TextOf(header.name.view());
  info.created = header.created;
  info.version = header.version;
  info.selfExtracting = header.selfExtracting;
  info.volume = volume;
  return info;
}

// Both halves from one reading of the clock (see dos::PackedNow).
uint32_t DosTimeNow() { return dos::PackedNow(); }

}  // namespace impl
}  // namespace kelvo::api
