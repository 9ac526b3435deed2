// The data of one entry restored into a handle (or only checked): the
// decoding core of the entry reader, over any output handle.
#include "archive/entry_decode.h"

#include "archive/entry_header.h"
#include "archive/entry_reader.h"
#include "archive/file_streams.h"
#include "densed/block_check.h"

namespace kelvo {

namespace {

DecodeResult Failed(ArchiveResult result) { return DecodeResult{result, EntryOutcome::Good, false}; }

}  // namespace

DecodeResult DecodeEntryData(dos::Handle archive, const EntryHeader& entry,
                             DensedDecoder& decoder, uint16_t key, dos::Handle output,
                             EntryObserver& observer, const BlockDecoding* blocks) {
  const int64_t startPos = dos::Position(archive);
  if (startPos < 0) return Failed(ArchiveResult::ReadFailed);
  uint16_t computed = CheckStart;
  const bool garbled = (entry.flags & FlagGarbled) != 0;
  const uint16_t entryKey = garbled ? key : 0;
  bool reportedDamaged = false;
  if (entry.packedSize > 0) {
    bool damaged = garbled && entryKey == 0;
    const bool isText = (entry.flags & FlagText) != 0;
    if (!damaged) {
      if (entry.method == Stored) {
        if (ArchiveResult r = StoredDecode(decoder, observer, output, archive,
                                             entry.packedSize, entryKey, computed, isText, damaged);
            r != ArchiveResult::Ok)
          return Failed(r);
      } else if (entry.method == Densed) {
        FileStreams streams = FileStreams::ForDecode(archive, output, entryKey, observer);
        CodecResult result =
            blocks != nullptr && blocks->Takes(entry.packedSize)
                ? blocks->Decode(decoder, streams, uint32_t(entry.packedSize), computed, isText)
                : decoder.Decode(streams, uint32_t(entry.packedSize), computed, isText);
        ArchiveResult r = FailureOf(result, streams);
        if (r == ArchiveResult::BadCodeLengthCode) {
          // Damaged data all the same, of a kind the programs end their run
          // with: the archive is put after the entry, so that a caller that
          // takes it for damage can go on.
          if (!dos::Seek(archive, startPos + entry.packedSize))
            return Failed(ArchiveResult::ReadFailed);
          return DecodeResult{r, EntryOutcome::Damaged, false};
        }
        if (r != ArchiveResult::Ok) return Failed(r);
        damaged = result == CodecResult::Damaged;
      } else {
        if (!dos::Seek(archive, startPos + entry.packedSize))
          return Failed(ArchiveResult::ReadFailed);
        return DecodeResult{ArchiveResult::Ok, EntryOutcome::UnknownMethod, false};
      }
    }
    reportedDamaged = damaged || (garbled && entry.checkValue != computed);
    if (!dos::Seek(archive, startPos + entry.packedSize)) return Failed(ArchiveResult::ReadFailed);
  } else if (output != dos::NoHandle) {
    computed = entry.checkValue;
  }
  const bool good = entry.checkValue == computed;
  const EntryOutcome outcome = reportedDamaged ? EntryOutcome::Damaged
                               : good          ? EntryOutcome::Good
                                               : EntryOutcome::CheckError;
  return DecodeResult{ArchiveResult::Ok, outcome, good && !(reportedDamaged && garbled)};
}

}  // namespace kelvo
