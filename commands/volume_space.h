// The room left in the volume being written, as the add family keeps it.
#pragma once
#include <cstdint>

#include "archive/format.h"
#include "driver/command_line.h"

namespace kelvo {

// The room left after the entry `written` went into the volume: its name,
// its data and 24 bytes besides, at least INT32_MIN. Without a volume size
// the room is never used up (an archive past 2 GiB must not start splitting
// into volumes).
int32_t RoomAfter(int32_t volumeFree, const EntryHeader& written);

}  // namespace kelvo
