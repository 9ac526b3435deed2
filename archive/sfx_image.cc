// The stand-in for programs that carry no self-extractor image: the stub
// itself and the tests of the archive library. WriteSfxImage writes nothing
// there. The archivers link the image library of their edition (generated
// from kelvosfx by the build), whose definitions are the ones used.
#include "archive/sfx_image.h"

namespace kelvo {

const uint32_t SfxStubSize = 0;

void WriteSfxImage(dos::Handle) {}

}  // namespace kelvo
