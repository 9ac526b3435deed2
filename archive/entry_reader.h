// Restoring or testing one entry: the name line, the scramble flag reconciled
// with the key in force, the method's decoder, the check value verdict, and
// the restored file given its name, date, time and attributes.
#pragma once
#include <cstdint>
#include <string_view>

#include "archive/format.h"
#include "densed/densed.h"
#include "platform/dos.h"

namespace kelvo {

// Closes and removes the scratch file of an entry whose extraction did not
// end (ExtractTempFile), while it is still the file the run made; for the
// exit handlers.
void RemoveScratchFile();
// Whether every verdict is followed by the time the entry took: the
// edition's choice for the archiver; the self-extractor shows no times.
extern bool ShowEntryTimes;

// How restoring or testing one entry ended, as its line reports it.
enum class EntryOutcome {
  Good,           // "CRC OK. ": the check value agrees
  CheckError,     // "CRC Error ! ": restored, with a check value that differs
  Damaged,        // "File damaged or garbled."
  UnknownMethod,  // skipped: no decoder for its method
  UnsafeName,     // skipped: its name leads out of the current directory,
                  // or through a symbolic link on the disk
};

// Restores (or in test mode verifies) the entry whose header was just read,
// with the run's decoder; the archive is at its first data byte and is left
// at the next header whatever happens. When extracting, the entry is
// restored into a scratch file of its own in the directory of its file,
// which then takes the entry's name: always for a Good entry, for a
// CheckError entry only where no file of that name exists (one that does is
// never replaced by data that failed its check), and never for one reported
// damaged or garbled.
EntryOutcome ExtractEntry(dos::Handle archive, std::string_view verb, EntryHeader& entry);
// The Stored decoder, in the decoder's WorkBuffer. output is dos::NoHandle
// when testing. Done, or Damaged when the archive ends inside the data.
CodecResult StoredDecode(DensedDecoder& decoder, dos::Handle output, dos::Handle archive,
                         int32_t packedSize, uint16_t& checkValue, bool isText);

}  // namespace kelvo
