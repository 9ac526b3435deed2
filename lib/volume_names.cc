// Volume names and the room in a volume.
#include "lib/volume_names.h"

#include <climits>

#include "select/decimal.h"
#include "select/names.h"
#include "select/strings.h"

namespace kelvo::api::impl {

// Names the further volumes of a set and counts down a volume's room; an empty name or a negative
// room tells the caller that something did not fit.
ShortString FurtherVolume(const ShortString& first, int n) {
  ShortString extension = n <= 99 ? VolumeExtension(n) : DecimalString(n);
  int dotPos = 0;
  // Without an extension the dot to be added counts too: 252 characters and a three-character
  // extension make 256, one past the capacity.
  size_t base = HasExtension(first, dotPos) ? size_t(dotPos) : first.size() + 1;
  if (base + extension.size() > ShortString::Capacity) return ShortString();
  return ForceExt(first, extension);
}

int32_t RoomAfter(int32_t room, const EntryHeader& written) {
  if (room == UnlimitedRoom) return room;
  // Summed in 64 bits so that a large entry cannot overflow: room 1000, a name of 8 and 500 packed
  // bytes leave 468.
  int64_t left = int64_t(room) - (int64_t(written.name.size()) + written.packedSize + 24);
  return int32_t(left < INT32_MIN ? INT32_MIN : left);
}

}  // namespace kelvo::api::impl
