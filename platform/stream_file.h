// Files whose bytes are not on a disk: a handle of the file services whose
// reads, writes and seeks go to an object of the caller's, such as an
// archive held in memory or the restored bytes of an entry handed to a
// program that uses the engine as a library. The archive layer works on
// such a handle as on any other.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/dos.h"

namespace kelvo::dos {

class StreamFile {
 public:
  // Bytes read (0 at the end), or -1 on an error.
  virtual long Read(void* buffer, size_t n) = 0;
  // Bytes stored: fewer than n when there is no room for more; -1 on
  // another error.
  virtual long Write(const void* buffer, size_t n) = 0;
  // To an absolute position; false when the stream cannot go there.
  virtual bool Seek(int64_t position) = 0;
  virtual int64_t Position() = 0;  // -1 on an error
  virtual int64_t Size() = 0;      // -1 on an error

 protected:
  ~StreamFile() = default;
};

// A handle whose Read, Write, Seek, Position and Size go to `stream`, which
// must outlive it; Close ends the handle and leaves the stream alone. Such a
// handle has no date and time (GetFileTime fails, SetFileTime does nothing),
// no name and no lock. NoHandle when no handle number can be had.
Handle OpenStream(StreamFile& stream);

}  // namespace kelvo::dos
