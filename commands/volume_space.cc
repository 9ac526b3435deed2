// The room left in a volume.
#include "commands/volume_space.h"

#include <climits>

namespace kelvo {

int32_t RoomAfter(int32_t volumeFree, const EntryHeader& written) {
  if (volumeFree == NoVolumeSize) return volumeFree;
  int64_t left = int64_t(volumeFree) - (int64_t(written.name.size()) + written.packedSize + 24);
  return int32_t(left < INT32_MIN ? INT32_MIN : left);
}

}  // namespace kelvo
