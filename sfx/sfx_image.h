// The self-extractor image of the program's edition: the bytes the archiver
// writes in front of every self-extracting archive, made by the build from
// the stub program (sfx/CMakeLists.txt, the sfx_image_<edition> library that
// the archiver of that edition links). Its word at offset 18 holds its
// length.
#pragma once
#include <cstdint>
#include <span>

namespace kelvo {

std::span<const uint8_t> SfxImage();

}  // namespace kelvo
