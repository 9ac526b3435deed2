// Stream handles (platform/stream_file.h) over what a program hands the
// library: the bytes of an archive or of an entry to add, held in memory,
// and the sink restored bytes go to.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "kelvo/reader.hpp"
#include "platform/dos.h"
#include "platform/stream_file.h"

namespace kelvo::api::impl {

// Bytes in memory, read as a file is read: a seek may go past the end, where
// reads give nothing. Nothing is written.
class MemorySource final : public dos::StreamFile {
 public:
  MemorySource(const void* data, size_t size)
      : data_(static_cast<const uint8_t*>(data)), size_(size) {}
  long Read(void* buffer, size_t n) override;
  long Write(const void*, size_t) override { return -1; }
  bool Seek(int64_t position) override;
  int64_t Position() override { return position_; }
  int64_t Size() override { return int64_t(size_); }

 private:
  const uint8_t* data_;
  size_t size_;
  int64_t position_ = 0;
};

// Writes to a Sink; it cannot be read or moved about.
class SinkOutput final : public dos::StreamFile {
 public:
  explicit SinkOutput(Sink& sink) : sink_(sink) {}
  long Read(void*, size_t) override { return -1; }
  long Write(const void* buffer, size_t n) override;
  bool Seek(int64_t position) override { return position == written_; }
  int64_t Position() override { return written_; }
  int64_t Size() override { return written_; }

 private:
  Sink& sink_;
  int64_t written_ = 0;
};

// A Sink that appends to a vector.
class VectorSink : public Sink {
 public:
  explicit VectorSink(std::vector<uint8_t>& data) : data_(data) {}
  bool Write(const uint8_t* data, size_t size) override;

 private:
  std::vector<uint8_t>& data_;
};

// A handle, closed when it goes.
class OwnedHandle {
 public:
  explicit OwnedHandle(dos::Handle handle) : handle_(handle) {}
  ~OwnedHandle() {
    if (handle_ != dos::NoHandle) dos::Close(handle_);
  }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  dos::Handle get() const { return handle_; }

 private:
  dos::Handle handle_;
};

}  // namespace kelvo::api::impl
