// The names of the further volumes of a volume set. FOO.KLV is followed by
// FOO.01A ... FOO.99A and then FOO.100 ... FOO.999: the three-digit form
// never ends in "A", so it cannot meet an earlier volume's name.
#pragma once
#include "select/short_string.h"

namespace kelvo {

// The last volume number that has a name of its own.
constexpr int MaxVolumeNumber = 999;

// The extension of the n-th further volume (n from 1 to MaxVolumeNumber).
ShortString FurtherVolumeExtension(int n);

// ArchiveName changed to the n-th further volume, kept whole; empty when
// that name does not fit a string (cut short, the names of several volumes
// would become one), so the set has no such volume.
ShortString FurtherVolumeName(const ShortString& archiveName, int n);

}  // namespace kelvo
