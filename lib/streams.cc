// Memory and sink streams.
#include "lib/streams.h"

#include <algorithm>
#include <cstring>

namespace kelvo::api::impl {

long MemorySource::Read(void* buffer, size_t n) {
  if (position_ >= int64_t(size_)) return 0;
  size_t take = std::min(n, size_ - size_t(position_));
  // A read never gives more than a long can count.
  take = std::min<size_t>(take, 1u << 30);
  std::memcpy(buffer, data_ + position_, take);
  position_ += int64_t(take);
  return long(take);
}

bool MemorySource::Seek(int64_t position) {
  if (position < 0) return false;
  position_ = position;
  return true;
}

long SinkOutput::Write(const void* buffer, size_t n) {
  if (n == 0) return 0;
  // A write that stores nothing is what a full disk gives a file.
  if (!sink_.Write(static_cast<const uint8_t*>(buffer), n)) return sink_.Full() ? 0 : -1;
  written_ += int64_t(n);
  return long(n);
}

bool VectorSink::Write(const uint8_t* data, size_t size) {
  data_.insert(data_.end(), data, data + size);
  return true;
}

}  // namespace kelvo::api::impl
