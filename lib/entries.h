// An entry header of the archive layer as the interface shows it, and the
// archive header as an ArchiveInfo.
#pragma once
#include <cstdint>

#include "archive/format.h"
#include "kelvo/types.hpp"

namespace kelvo::api::impl {

Entry EntryOf(const EntryHeader& header, int volume, int64_t headerOffset);
ArchiveInfo InfoOf(const ArchiveHeader& header, int volume);
// Now, packed, from the host's clock.
uint32_t DosTimeNow();

}  // namespace kelvo::api::impl
