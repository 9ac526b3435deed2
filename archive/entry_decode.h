// Restoring or testing the data of one entry into an open handle, or into
// none: the scramble flag reconciled with the key, the method's decoder and
// the check value, without the scratch file and the renaming of a restored
// disk file. A program that takes the restored bytes itself (into memory,
// or to a place of its choosing) works through this.
#pragma once
#include <cstdint>

#include "archive/archive_result.h"
#include "archive/entry_observer.h"
#include "archive/entry_reader.h"
#include "archive/format.h"
#include "densed/densed.h"
#include "platform/dos.h"

namespace kelvo {

struct DecodeResult {
  // Ok with the outcome, or a failure that ends the walk (a read, write or
  // disk-full failure). BadCodeLengthCode, a Densed block header whose
  // code-length code matches no symbol, comes with the outcome Damaged and
  // the archive after the entry: the programs end their run with it, a
  // caller may take it for damaged data and go on.
  ArchiveResult result = ArchiveResult::Ok;
  // Good, CheckError, Damaged (the data could not be restored, or it is
  // scrambled and its check value differs) or UnknownMethod.
  EntryOutcome outcome = EntryOutcome::Good;
  // The check value computed equals the stored one; never for a scrambled
  // entry reported Damaged.
  bool checkAgrees = true;
};

// Decodes the data of the entry whose header was just read (the archive is
// at its first data byte, and is left at the next header whatever the
// outcome) into `output`, or only checks it when output is dos::NoHandle.
// A scrambled entry is read under key (0: none, and it is Damaged); an
// entry that is not is read plain whatever the key. An empty entry agrees
// when it is restored (its check value cannot be computed from no bytes)
// and is compared with CheckStart when it is only checked. The observer
// hears of the progress only. A large Densed entry that `blocks` takes is
// decoded block by block there, leaving decoder's buffers as decoder would.
DecodeResult DecodeEntryData(dos::Handle archive, const EntryHeader& entry,
                             DensedDecoder& decoder, uint16_t key, dos::Handle output,
                             EntryObserver& observer, const BlockDecoding* blocks = nullptr);

}  // namespace kelvo
