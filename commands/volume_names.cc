// Further volume names: 01A to 99A, then three digits.
#include "commands/volume_names.h"

#include "select/decimal.h"
#include "select/names.h"
#include "select/run_state.h"
#include "select/strings.h"

namespace kelvo {

ShortString FurtherVolumeExtension(int n) {
  if (n <= 99) return VolumeExtension(n);
  return DecimalString(n);
}

ShortString FurtherVolumeName(const ShortString& archiveName, int n) {
  return ForceExt(archiveName, FurtherVolumeExtension(n));
}

}  // namespace kelvo

namespace kelvo {

ShortString NewCopyName(const ShortString& name) { return ForceExt(name, TempArchiveExt); }

}  // namespace kelvo
