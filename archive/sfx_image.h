// The self-extractor stub written in front of a self-extracting archive.
#pragma once
#include <cstdint>

#include "platform/dos.h"

namespace kelvo {

// Length of the stub image (its word at offset 18 holds the same value).
extern const uint32_t SfxStubSize;
// Writes the stub image at the current position with WriteExact.
void WriteSfxImage(dos::Handle file);

}  // namespace kelvo
