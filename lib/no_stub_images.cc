// A build without self-extractor images: both are empty.
#include "lib/stub_images.h"

namespace kelvo {

std::span<const uint8_t> EnglishStubImage() { return {}; }
std::span<const uint8_t> RussianStubImage() { return {}; }

}  // namespace kelvo
