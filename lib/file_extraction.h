// Restoring an entry into a disk file below a directory: the bytes go to a
// scratch file beside the target first, which then takes the target's name
// with the entry's date, time and attributes, as the programs restore a
// file, but below any directory the program names rather than the current
// one.
#pragma once
#include <string_view>

#include "archive/entry_observer.h"
#include "archive/format.h"
#include "densed/densed.h"
#include "kelvo/reader.hpp"
#include "platform/dos.h"
#include "select/short_string.h"

namespace kelvo::api::impl {

struct FileTarget {
  ShortString base;      // the directory, reached as any name is
  ShortString name;      // the target below it, relative
  bool checkName;        // an entry's own name: refused when unsafe
};

// Restores the entry whose header is `header` and whose data starts at the
// archive's position into the target. Status Ok with the outcome (Good,
// CheckError, Damaged, UnknownMethod, UnsafeName) and whether the check
// value agrees and the damage was a bad code-length code, or a failure.
struct FileExtraction {
  Status status = Status::Ok;
  EntryOutcome outcome = EntryOutcome::Good;
  bool checkAgrees = false;
  bool badCodeLengthCode = false;
};
FileExtraction ExtractIntoFile(dos::Handle archive, const EntryHeader& header,
                               DensedDecoder& decoder, uint16_t key, EntryObserver& observer,
                               const FileTarget& target, const ExtractOptions& options);

}  // namespace kelvo::api::impl
