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

// The open scratch file (ExtractTempName) entries are restored into, or
// dos::NoHandle. The exit handler closes it before deleting the file.
extern dos::Handle ExtractTempFile;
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
// at the next header whatever happens. When extracting, a Good entry has
// been given its name.
EntryOutcome ExtractEntry(dos::Handle archive, std::string_view verb, EntryHeader& entry);
// The Stored decoder, in the decoder's WorkBuffer. output is dos::NoHandle
// when testing. Done, or Damaged when the archive ends inside the data.
CodecResult StoredDecode(DensedDecoder& decoder, dos::Handle output, dos::Handle archive,
                         int32_t packedSize, uint16_t& checkValue, bool isText);

}  // namespace kelvo
