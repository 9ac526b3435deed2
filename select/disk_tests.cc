// Disk tests by name through the directory search.
#include "select/disk_tests.h"

#include <cstdint>

#include "platform/dos.h"
#include "select/strings.h"

namespace kelvo {
namespace {
constexpr uint8_t AnyEntry = 0x3F;
}

bool FileExists(const ShortString& name, uint32_t& fileTime) {
  dos::SearchRec found;
  if (!dos::FindFirst(name.view(), AnyEntry, found)) return false;
  if (found.attributes & (dos::AttrDirectory | dos::AttrVolume)) return false;
  fileTime = found.fileTime;
  return true;
}

bool DirExists(const ShortString& path) {
  if (path.empty()) return true;
  dos::SearchRec found;
  return dos::FindFirst(path.view(), AnyEntry, found) && (found.attributes & dos::AttrDirectory);
}

int32_t FileSizeOf(const ShortString& name) {
  dos::SearchRec found;
  if (!dos::FindFirst(name.view(), AnyEntry, found)) return 0;
  // A size the 32-bit field cannot hold is reported as the largest it can.
  if (found.size > INT32_MAX) return INT32_MAX;
  return static_cast<int32_t>(found.size);
}

void MakePath(const ShortString& path) {
  int k = LastPos('\\', path);
  if (k > 0) MakePath(path.Left(static_cast<size_t>(k - 1)));
  if (!DirExists(path)) dos::MakeDir(path.view());
}

}  // namespace kelvo
