// The self-extractor images of the two editions, which the library writes in
// front of self-extracting archives: the same images the archivers of the
// two editions hold. A build without them (the fuzzing build, whose
// instrumented self-extractor cannot be made into an image) gives empty
// ones, and a self-extracting archive cannot be written there.
//
// Each image is a member of its own in the static kelvo_stub_images, linked
// after the interface: a program that defines these functions itself (the
// archivers give their own edition's image and an empty other one) links
// neither member, and so holds no second copy.
#pragma once
#include <cstdint>
#include <span>

namespace kelvo {

std::span<const uint8_t> EnglishStubImage();
std::span<const uint8_t> RussianStubImage();

}  // namespace kelvo
