// Further volume names: 01A to 99A, then three digits.
#include "commands/volume_names.h"

#include "select/decimal.h"
#include "select/names.h"
#include "select/strings.h"

namespace kelvo {

ShortString FurtherVolumeExtension(int n) {
  if (n <= 99) return VolumeExtension(n);
  return DecimalString(n);
}

ShortString FurtherVolumeName(const ShortString& archiveName, int n) {
  ShortString extension = FurtherVolumeExtension(n);
  int dotPos = 0;
  // The length up to and including the dot; a name without an extension gets 1 added for it, so
  // FOO with 01A comes to 3 + 1 + 3 = 7.
  size_t base = HasExtension(archiveName, dotPos) ? size_t(dotPos) : archiveName.size() + 1;
  if (base + extension.size() > ShortString::Capacity) return ShortString();
  return ForceExt(archiveName, extension);
}

}  // namespace kelvo
