// The entry reader: restores or tests one entry into the scratch file, then
// gives the file its name, date, time and attributes.
#include "archive/entry_reader.h"

#include "archive/block_io.h"
#include "archive/check.h"
#include "densed/block_check.h"
#include "archive/entry_header.h"
#include "archive/file_streams.h"
#include "archive/safe_name.h"
#include "densed/text_reduction.h"

namespace kelvo {

namespace {

ArchiveResult SeekTo(dos::Handle file, int64_t position) {
  return dos::Seek(file, position) ? ArchiveResult::Ok : ArchiveResult::ReadFailed;
}

// The scratch file takes the entry's place. An existing file of that name
// (read-only ones included) is replaced in one step, so it is never lost
// when the new one cannot be put there.
ArchiveResult GiveScratchItsName(ScratchFile& scratchFile, const EntryHeader& entry) {
  const bool stamped = scratchFile.StampedAs(entry.fileTime, uint8_t(entry.attributes));
  BoundFile scratch = scratchFile.Release();
  if (!stamped) dos::SetFileTime(scratch.handle, entry.fileTime);
  dos::Close(scratch.handle);
  if (!stamped) dos::SetAttributes(scratch.name.view(), uint8_t(entry.attributes));
  if (!dos::RenameOrReplace(scratch.name.view(), entry.name)) {
    // It may carry the entry's read-only attribute by now.
    dos::SetAttributes(scratch.name.view(), dos::AttrArchive);
    dos::Delete(scratch.name.view());
    return ArchiveResult::WriteFailed;
  }
  return ArchiveResult::Ok;
}

bool FileThere(const ShortString& name) {
  uint8_t attributes;
  return dos::GetAttributes(name.view(), attributes);
}

ExtractResult Failed(ArchiveResult result) { return ExtractResult{result, EntryOutcome::Good}; }

ExtractResult Ended(const EntryReading& reading, EntryOutcome outcome, bool checkAgrees) {
  reading.observer.EntryRead(outcome, checkAgrees);
  return ExtractResult{ArchiveResult::Ok, outcome};
}

}  // namespace

ArchiveResult StoredDecode(DensedDecoder& decoder, EntryObserver& observer, dos::Handle output,
                           dos::Handle archive, int32_t packedSize, uint16_t key,
                           uint16_t& checkValue, bool isText, bool& damaged) {
  uint8_t* lower = decoder.WorkBuffer();
  observer.ProgressStarted(packedSize);
  int32_t remaining = packedSize;
  size_t piece = size_t(remaining < BlockSize ? remaining : BlockSize);
  while (true) {
    size_t asked = piece;
    if (ArchiveResult r = ReadAndUngarble(archive, lower, piece, key); r != ArchiveResult::Ok)
      return r;
    if (piece < asked) {
      damaged = true;
      return ArchiveResult::Ok;
    }
    size_t outLen = piece;
    if (isText && packedSize < BlockSize) outLen = piece + ExpandText(lower, piece);
    if (ArchiveResult r = CheckAndWrite(output, lower, outLen, checkValue); r != ArchiveResult::Ok)
      return r;
    remaining -= int32_t(piece);
    if (piece > size_t(remaining)) piece = size_t(remaining);
    observer.ProgressShown(1.0 - double(remaining) / double(packedSize));
    if (remaining == 0) break;
  }
  return ArchiveResult::Ok;
}

ExtractResult SettleEntry(EntryHeader& entry, bool testing, ScratchFile& scratch,
                          EntryObserver& observer, uint16_t computed, bool damaged) {
  const bool garbled = (entry.flags & FlagGarbled) != 0;
  // Whether the entry's line says its data is damaged or garbled: its data
  // could not be restored, or it is scrambled and its check value differs
  // (a wrong key).
  const bool reportedDamaged = damaged || (garbled && entry.packedSize > 0 && entry.checkValue != computed);
  const bool good = entry.checkValue == computed;
  // A scrambled entry reported damaged or garbled is never said to agree.
  const EntryOutcome outcome = reportedDamaged ? EntryOutcome::Damaged
                               : good          ? EntryOutcome::Good
                                               : EntryOutcome::CheckError;
  observer.EntryRead(outcome, good && !(reportedDamaged && garbled));

  if (!testing) {
    // Output that could not be restored never replaces a file, nor does one
    // that failed its check (where there is no file, it is kept for what can
    // be salvaged from it); the scratch file then goes at once.
    if (reportedDamaged || (!good && FileThere(entry.name))) {
      scratch.Remove();
    } else if (ArchiveResult r = GiveScratchItsName(scratch, entry); r != ArchiveResult::Ok) {
      return Failed(r);
    }
  }
  return ExtractResult{ArchiveResult::Ok, outcome};
}

ExtractResult ExtractEntry(dos::Handle archive, EntryHeader& entry, const EntryReading& reading,
                           const BlockDecoding* blocks) {
  const int64_t startPos = dos::Position(archive);
  if (startPos < 0) return Failed(ArchiveResult::ReadFailed);
  uint16_t computed = CheckStart;
  reading.observer.ReadingStarted(entry.name);

  const bool testing = reading.testing;
  if (!testing && !IsSafeTarget(entry.name.view())) {
    // A name that leads out of the current directory tree, by its own parts
    // or through a link on the disk, is not restored.
    ExtractResult skipped = Ended(reading, EntryOutcome::UnsafeName, false);
    if (ArchiveResult r = SkipEntryData(archive, entry); r != ArchiveResult::Ok) return Failed(r);
    return skipped;
  }

  const bool garbled = (entry.flags & FlagGarbled) != 0;
  // Only a scrambled entry is read under the key; one that is not is read
  // plain whatever key is in force.
  const uint16_t key = garbled ? reading.key : 0;
  if (entry.packedSize > 0) {
    // The DamagedFlag: set while the entry's data cannot be restored (no key
    // for a scrambled entry, damaged data, an archive that ends inside the
    // data).
    bool damaged = false;
    if (!testing && !reading.scratch.CreateBeside(entry.name.view()))
      return Failed(ArchiveResult::WriteFailed);
    const dos::Handle output = testing ? dos::NoHandle : reading.scratch.Handle();
    const bool isText = (entry.flags & FlagText) != 0;
    if (garbled && key == 0) damaged = true;
    if (!damaged) {
      if (entry.method == Stored) {
        if (ArchiveResult r = StoredDecode(reading.decoder, reading.observer, output, archive,
                                           entry.packedSize, key, computed, isText, damaged);
            r != ArchiveResult::Ok)
          return Failed(r);
      } else if (entry.method == Densed) {
        FileStreams streams = FileStreams::ForDecode(archive, output, key, reading.observer);
        CodecResult result;
        if (blocks != nullptr && blocks->Takes(entry.packedSize)) {
          result = blocks->Decode(reading.decoder, streams, uint32_t(entry.packedSize), computed,
                                  isText);
        } else {
          result = reading.decoder.Decode(streams, uint32_t(entry.packedSize), computed, isText);
        }
        if (ArchiveResult r = FailureOf(result, streams); r != ArchiveResult::Ok) return Failed(r);
        damaged = result == CodecResult::Damaged;
      } else {
        reading.scratch.Remove();
        ExtractResult skipped = Ended(reading, EntryOutcome::UnknownMethod, false);
        if (ArchiveResult r = SeekTo(archive, startPos); r != ArchiveResult::Ok) return Failed(r);
        if (ArchiveResult r = SkipEntryData(archive, entry); r != ArchiveResult::Ok)
          return Failed(r);
        return skipped;
      }
    }
    // However far the decoder got, go on right after the entry's data (one
    // seek: the entry's start plus its packed size).
    if (ArchiveResult r = SeekTo(archive, startPos + entry.packedSize); r != ArchiveResult::Ok)
      return Failed(r);
    return SettleEntry(entry, testing, reading.scratch, reading.observer, computed, damaged);
  }
  if (!testing) {
    if (!reading.scratch.CreateBeside(entry.name.view())) return Failed(ArchiveResult::WriteFailed);
    computed = entry.checkValue;
  }
  return SettleEntry(entry, testing, reading.scratch, reading.observer, computed, false);
}

}  // namespace kelvo
