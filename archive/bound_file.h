// A file bound to a name, as the archives are: open (with a handle) or not.
#pragma once
#include "platform/dos.h"
#include "select/short_string.h"

namespace kelvo {

struct BoundFile {
  ShortString name = "NUL";
  dos::Handle handle = dos::NoHandle;  // NoHandle while closed

  bool IsOpen() const { return handle != dos::NoHandle; }
  // Closes the file when it is open; a failure is not reported.
  void Close() {
    if (IsOpen()) dos::Close(handle);
    handle = dos::NoHandle;
  }
};

}  // namespace kelvo
