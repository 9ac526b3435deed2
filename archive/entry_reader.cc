// The entry reader: restores or tests one entry into the scratch file, then
// gives the file its name, date, time and attributes.
#include "archive/entry_reader.h"

#include <string>

#include "archive/block_io.h"
#include "archive/check.h"
#include "archive/display.h"
#include "archive/entry_header.h"
#include "archive/file_streams.h"
#include "archive/safe_name.h"
#include "densed/densed.h"
#include "densed/text_reduction.h"
#include "editions/archive_texts.h"
#include "editions/edition.h"
#include "platform/run_error.h"
#include "select/elapsed.h"
#include "select/names.h"
#include "select/run_state.h"
#include "select/strings.h"

namespace kelvo {

bool ShowEntryTimes = TheEdition.showFileTimes;

namespace {

// GarbleKey is changed for one entry only; this gives it back on every way
// out of ExtractEntry.
struct KeyRestorer {
  uint16_t saved = GarbleKey;
  ~KeyRestorer() { GarbleKey = saved; }
};

// The entry's scratch file, made new in the directory the entry's file goes
// to, so that giving it the entry's name is a rename within one directory
// (never across file systems), under a name no other run uses.
void CreateScratch(const EntryHeader& entry) {
  RemoveScratchFile();
  std::string name;
  dos::Handle h = dos::CreateBeside(entry.name.view(), ExtractTempStem, ExtractTempExt, name);
  if (h == dos::NoHandle) RunError(RunErrorCode::DiskWrite);
  ExtractTempFile = BoundFile{ShortString(name), h};
}

// The directory its rule shows for an entry: "..." when the name has none.
ShortString RuleDirectoryOf(const ShortString& name) {
  return Contains(name, '\\') ? DirectoryOf(name) : ShortString("...");
}

void SeekOrFail(dos::Handle file, int64_t position) {
  if (!dos::Seek(file, position)) RunError(RunErrorCode::DiskRead);
}

// The scratch file takes the entry's place. An existing file of that name
// (read-only ones included) is replaced in one step, so it is never lost
// when the new one cannot be put there.
void GiveScratchItsName(const EntryHeader& entry) {
  BoundFile scratch = ExtractTempFile;
  dos::SetFileTime(scratch.handle, entry.fileTime);
  dos::Close(scratch.handle);
  ExtractTempFile = BoundFile{ShortString(), dos::NoHandle};
  dos::SetAttributes(scratch.name.view(), uint8_t(entry.attributes));
  uint8_t existing;
  bool exists = dos::GetAttributes(entry.name, existing);
  bool placed = exists ? dos::Replace(scratch.name.view(), entry.name)
                       : dos::Rename(scratch.name.view(), entry.name);
  if (!placed) {
    // It may carry the entry's read-only attribute by now.
    dos::SetAttributes(scratch.name.view(), dos::AttrArchive);
    dos::Delete(scratch.name.view());
    RunError(RunErrorCode::DiskWrite);
  }
}

bool FileThere(const ShortString& name) {
  uint8_t attributes;
  return dos::GetAttributes(name.view(), attributes);
}

}  // namespace

void RemoveScratchFile() {
  if (ExtractTempFile.IsOpen())
    dos::CloseAndDelete(ExtractTempFile.handle, ExtractTempFile.name.view());
  ExtractTempFile = BoundFile{ShortString(), dos::NoHandle};
}

CodecResult StoredDecode(DensedDecoder& decoder, dos::Handle output, dos::Handle archive,
                         int32_t packedSize, uint16_t& checkValue, bool isText) {
  uint8_t* lower = decoder.WorkBuffer();
  ProgressStart(packedSize);
  int32_t remaining = packedSize;
  size_t piece = size_t(remaining < BlockSize ? remaining : BlockSize);
  while (true) {
    size_t asked = piece;
    ReadAndUngarble(archive, lower, piece);
    if (piece < asked) {
      // The archive ends inside the data: the entry is damaged.
      return CodecResult::Damaged;
    }
    size_t outLen = piece;
    if (isText && packedSize < BlockSize) outLen = piece + ExpandText(lower, piece);
    CheckAndWrite(output, lower, outLen, checkValue);
    remaining -= int32_t(piece);
    if (piece > size_t(remaining)) piece = size_t(remaining);
    ProgressShow(1.0 - double(remaining) / double(packedSize));
    if (remaining == 0) break;
  }
  return CodecResult::Done;
}

EntryOutcome ExtractEntry(dos::Handle archive, std::string_view verb, EntryHeader& entry) {
  const uint32_t started = ClockMs();
  int64_t startPos = dos::Position(archive);
  if (startPos < 0) RunError(RunErrorCode::DiskRead);
  uint16_t computed = CheckStart;
  ShowEntryName(verb, entry.name, RuleDirectoryOf(entry.name));

  bool testing = TheOptions.testMode;
  if (!testing && !IsSafeTarget(entry.name.view())) {
    // A name that leads out of the current directory tree, by its own parts
    // or through a link on the disk, is not restored.
    dos::WriteOut(std::string(ArchiveText.unsafeName) + "\n");
    SkipEntryData(archive, entry);
    return EntryOutcome::UnsafeName;
  }

  bool garbled = (entry.flags & FlagGarbled) != 0;
  bool reportedDamaged = false;
  if (entry.packedSize > 0) {
    if (!testing) CreateScratch(entry);
    dos::Handle output = testing ? dos::NoHandle : ExtractTempFile.handle;
    bool isText = (entry.flags & FlagText) != 0;
    // The DamagedFlag: set while the entry's data cannot be restored (no key
    // for a scrambled entry, damaged data, an archive that ends inside the
    // data).
    bool damaged = false;
    {
      KeyRestorer key;
      if (garbled && GarbleKey == 0) damaged = true;
      if (!garbled && GarbleKey != 0) GarbleKey = 0;
      if (!damaged) {
        DensedDecoder& decoder = *TheDecoder;
        CodecResult result = CodecResult::Done;
        if (entry.method == Stored) {
          result = StoredDecode(decoder, output, archive, entry.packedSize, computed, isText);
        } else if (entry.method == Densed) {
          FileStreams streams = FileStreams::ForDecode(archive, output);
          result = decoder.Decode(streams, uint32_t(entry.packedSize), computed, isText);
          EndRunOnCodecFailure(result, streams);
        } else {
          dos::WriteOut(std::string(ArchiveText.unknownMethod) + "\n");
          RemoveScratchFile();
          SeekOrFail(archive, startPos);
          SkipEntryData(archive, entry);
          return EntryOutcome::UnknownMethod;
        }
        damaged = result == CodecResult::Damaged;
      }
    }
    if (damaged || (garbled && entry.checkValue != computed)) {
      dos::WriteOut(ArchiveText.damaged);
      reportedDamaged = true;
    }
    // However far the decoder got, go on right after the entry's data (one
    // seek: the entry's start plus its packed size).
    SeekOrFail(archive, startPos + entry.packedSize);
  } else if (!testing) {
    CreateScratch(entry);
    computed = entry.checkValue;
  }

  bool good = entry.checkValue == computed;
  // After "File damaged or garbled." a scrambled entry shows "CRC Error ! ".
  dos::WriteOut(std::string(good && !(reportedDamaged && garbled) ? ArchiveText.crcOk
                                                                   : ArchiveText.crcError) +
                " ");
  if (ShowEntryTimes) dos::WriteOut(FormatElapsed(ElapsedSince(started)));
  dos::WriteOut("\n");

  if (!testing) {
    // Output that could not be restored never replaces a file, nor does one
    // that failed its check (where there is no file, it is kept for what can
    // be salvaged from it); the scratch file then goes at once.
    if (reportedDamaged || (!good && FileThere(entry.name))) {
      RemoveScratchFile();
    } else {
      GiveScratchItsName(entry);
    }
  }
  if (reportedDamaged) return EntryOutcome::Damaged;
  return good ? EntryOutcome::Good : EntryOutcome::CheckError;
}

}  // namespace kelvo
