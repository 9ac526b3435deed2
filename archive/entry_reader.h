// Restoring or testing one entry: the scramble flag reconciled with the key
// in force, the method's decoder, the check value verdict, and the restored
// file given its name, date, time and attributes.
#pragma once
#include <cstdint>

#include "archive/archive_result.h"
#include "archive/entry_observer.h"
#include "archive/format.h"
#include "archive/scratch_file.h"
#include "densed/densed.h"
#include "platform/dos.h"

namespace kelvo {

// What the entry reader works with besides the archive: the run's decoder
// (its buffers), the run's key (0: none; an entry that is not scrambled is
// read without it), whether entries are only tested, the scratch file each
// entry is restored into, and who hears of each step.
struct EntryReading {
  DensedDecoder& decoder;
  uint16_t key;
  bool testing;
  ScratchFile& scratch;
  EntryObserver& observer;
};

// A decoder of large Densed entries block by block, which the reader on
// several threads lends ExtractEntry. It is an interface so that the
// readers on one thread (the self-extractor among them) never link the
// block-parallel decoder and its threads' synchronisation.
class BlockDecoding {
 public:
  virtual ~BlockDecoding() = default;
  // Whether an entry of packedSize bytes of Densed data is decoded here.
  virtual bool Takes(int32_t packedSize) const = 0;
  // DensedDecoder::Decode of such an entry, as runDecoder would decode it:
  // runDecoder's buffers are handed over first and taken back after, so
  // that the entry leaves them exactly as runDecoder alone would.
  virtual CodecResult Decode(DensedDecoder& runDecoder, DensedStreams& streams,
                             uint32_t packedSize, uint16_t& check, bool entryIsText) const = 0;
};

// How ExtractEntry ended: Ok with the entry's outcome (also told to the
// observer), or a failure that ends the walk (a read, write or disk-full
// failure, a bad code-length code in a Densed block).
struct ExtractResult {
  ArchiveResult result = ArchiveResult::Ok;
  EntryOutcome outcome = EntryOutcome::Good;
};

// Restores (or in test mode verifies) the entry whose header was just read;
// the archive is at its first data byte and is left at the next header
// whatever the outcome. When extracting, the entry is restored into a
// scratch file of its own in the directory of its file, which then takes
// the entry's name: always for a Good entry, for a CheckError entry only
// where no file of that name exists (one that does is never replaced by
// data that failed its check), and never for one reported Damaged.
// blocks, when given, decodes a large Densed entry block by block.
ExtractResult ExtractEntry(dos::Handle archive, EntryHeader& entry, const EntryReading& reading,
                           const BlockDecoding* blocks = nullptr);

// The steps of ExtractEntry that also serve a reader that restores an entry
// on another thread than the one that reports it and gives it its name.

// The Stored decoder, in the decoder's WorkBuffer: restores packedSize
// bytes (> 0) of the archive (at the entry's first data byte), unscrambled
// under key, into output (dos::NoHandle when testing), summing them into
// checkValue. damaged := the archive ends inside the data.
ArchiveResult StoredDecode(DensedDecoder& decoder, EntryObserver& observer, dos::Handle output,
                           dos::Handle archive, int32_t packedSize, uint16_t key,
                           uint16_t& checkValue, bool isText, bool& damaged);
// The verdict on an entry whose data has been restored (into scratch, when
// not testing) with the check value computed, damaged when it could not be
// restored: told to the observer; then, when extracting, the scratch file
// takes the entry's name or goes, as ExtractEntry says.
ExtractResult SettleEntry(EntryHeader& entry, bool testing, ScratchFile& scratch,
                          EntryObserver& observer, uint16_t computed, bool damaged);

}  // namespace kelvo
