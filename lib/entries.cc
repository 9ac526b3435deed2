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
  return kelvo::PackDosTime(t.year, t.month, t.day, t.hour, t.minute, t.second);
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

uint32_t DosTimeNow() {
  dos::TimeOfDay time = dos::GetTime();
  dos::Date date = dos::GetDate();
  return kelvo::PackDosTime(date.year, date.month, date.day, time.hours, time.minutes,
                            time.seconds);
}

}  // namespace impl
}  // namespace kelvo::api
