// The names of the files of a volume set, as the library and the kelvo
// programs (which take them from here) name them: FOO.KLV is followed by
// FOO.01A ... FOO.99A, then FOO.100 ... FOO.999 (the three-digit form never
// ends in "A", so it cannot meet an earlier volume's name); and the room
// left in a volume.
#pragma once
#include <cstdint>

#include "archive/format.h"
#include "select/short_string.h"

namespace kelvo::api::impl {

// The last further volume a set can have.
constexpr int LastVolumeNumber = 999;

// The name of the n-th further volume (1 to LastVolumeNumber) of the set
// whose first archive is `first` (or any volume of it), kept whole; empty
// when that name does not fit a string (cut short, the names of several
// volumes would become one), so the set has no such volume.
ShortString FurtherVolume(const ShortString& first, int n);

// The room of a volume that is never used up: the programs' room when no
// volume size was given (an archive past 2 GiB must not start splitting
// into volumes).
constexpr int32_t UnlimitedRoom = 2147483647;

// The room left in a volume after the entry `written` went into it: its
// name, its data and 24 bytes besides (at least INT32_MIN); UnlimitedRoom
// stays so.
int32_t RoomAfter(int32_t room, const EntryHeader& written);

}  // namespace kelvo::api::impl
