# Turns a self-extractor image into a C++ source holding it as a constant
# byte array, which SfxImage (sfx/sfx_image.h) gives.
#
#   cmake -DIMAGE=<image file> -DOUTPUT=<source file> -P embed_image.cmake
#
# -DFUNCTION=<name> and -DHEADER=<header> name another function of
# namespace kelvo, declared in that header, that gives the image instead.
#
# The image's word at offset 18 must equal its length: the archiver writes
# exactly that many bytes, and every reader finds the archive header there.
if(NOT IMAGE OR NOT OUTPUT)
  message(FATAL_ERROR "embed_image.cmake needs -DIMAGE=... and -DOUTPUT=...")
endif()

file(SIZE "${IMAGE}" length)
file(READ "${IMAGE}" hex HEX)
string(SUBSTRING "${hex}" 0 4 magic)
string(SUBSTRING "${hex}" 36 4 word)
string(SUBSTRING "${word}" 0 2 low)
string(SUBSTRING "${word}" 2 2 high)
math(EXPR stored "0x${high}${low}")
if(NOT magic STREQUAL "4d5a")
  message(FATAL_ERROR "${IMAGE} does not begin with MZ")
endif()
if(NOT stored EQUAL length)
  message(FATAL_ERROR "${IMAGE}: the word at offset 18 is ${stored}, the image ${length} bytes")
endif()

if(NOT FUNCTION)
  set(FUNCTION SfxImage)
endif()
if(NOT HEADER)
  set(HEADER sfx/sfx_image.h)
endif()

# 16 bytes a line.
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){16})" "\\1\n    " bytes "${bytes}")

file(WRITE "${OUTPUT}.new" "// Generated from ${IMAGE}: the self-extractor image the archiver writes in
// front of every self-extracting archive. Do not edit.
#include \"${HEADER}\"

namespace kelvo {

namespace {

alignas(16) const uint8_t Image[${length}] = {
    ${bytes}
};

}  // namespace

std::span<const uint8_t> ${FUNCTION}() { return std::span<const uint8_t>(Image, ${length}); }

}  // namespace kelvo
")
# Rewrite only when the text changed, so that an unchanged image does not
# rebuild the archiver.
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
