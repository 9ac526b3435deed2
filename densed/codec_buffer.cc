// The codec's buffers: 16-byte aligned and zero-filled. Running out of
// memory here is the allocation failure of the run (RunError 203), as for
// every other allocation.
#include <cstring>
#include <new>

#include "densed/densed.h"

namespace kelvo {

constexpr std::align_val_t CodecBufferAlignment{16};

CodecBuffer::CodecBuffer(size_t size)
    : bytes_(static_cast<uint8_t*>(::operator new(size, CodecBufferAlignment))) {
  std::memset(bytes_, 0, size);
}

CodecBuffer::~CodecBuffer() { ::operator delete(bytes_, CodecBufferAlignment); }

}  // namespace kelvo
