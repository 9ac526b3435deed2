// The self-extractor images the library's writer takes, as the English
// archiver gives them: its own image, which it also hands its driver, and
// none of the Russian edition, which it never writes. Given here, they keep
// the library's copies of both images out of the program.
#include "lib/stub_images.h"
#include "sfx/sfx_image.h"

namespace kelvo {

std::span<const uint8_t> EnglishStubImage() { return SfxImage(); }
std::span<const uint8_t> RussianStubImage() { return {}; }

}  // namespace kelvo
