// Writing entries into a new archive: AddFile turns one disk file into an
// entry (Stored for at most 60 bytes, Densed above), CopyEntry carries an
// entry of the old archive over unchanged.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "archive/archive_result.h"
#include "archive/entry_observer.h"
#include "archive/format.h"
#include "densed/densed.h"
#include "platform/dos.h"

namespace kelvo {

// Files of at most this many bytes are Stored, larger ones Densed.
constexpr int32_t StoredLimit = 60;
// CopyEntry moves data in pieces of the whole WorkBuffer.
constexpr size_t CopyPiece = 65504;

// What the entry writer works with besides the files: the run's encoder (its
// buffers), the key entries are scrambled under (0: none), and who hears of
// each step.
struct EntryWriting {
  DensedEncoder& encoder;
  uint16_t key;
  EntryObserver& observer;
};

// The steps of AddFile that also serve a writer that codes an entry on
// another thread than the one that writes it.

// The source of an entry, open for reading, measured: its attributes, date
// and time, and size. Closed when it goes.
struct EntrySource {
  dos::Handle handle = dos::NoHandle;
  uint8_t attributes = 0;
  uint32_t fileTime = 0;
  int32_t size = 0;
  EntrySource() = default;
  EntrySource(const EntrySource&) = delete;
  EntrySource& operator=(const EntrySource&) = delete;
  ~EntrySource() { Close(); }
  void Close();
};
// Opens and measures the file selected as sourcePath. ReadFailed when it
// cannot be opened, or is not of a size an entry can hold.
ArchiveResult OpenEntrySource(std::string_view sourcePath, EntrySource& source);

// What the first block of a non-empty source decides.
struct FirstBlock {
  size_t length = 0;   // the FirstBlockLength
  bool isText = false;  // the entry's FlagText
  uint8_t method = Stored;
};
// Reads the first block of the source into the block half of the encoder's
// WorkBuffer, adds its check to check and decides the method and the text
// flag. ReadFailed when the file holds fewer bytes than it was measured
// with.
ArchiveResult ReadFirstBlock(const EntrySource& source, DensedEncoder& encoder, FirstBlock& first,
                             uint16_t& check);

// The Stored encoder: the first piece is already in the block half of the
// encoder's WorkBuffer and summed into checkValue; packedSize holds the
// file's size on entry and the number of bytes written on return (ReadFailed
// when the source is shorter than that size).
ArchiveResult StoredEncode(const EntryWriting& writing, dos::Handle source, dos::Handle archive,
                           int32_t& packedSize, uint16_t& checkValue, bool isText);
// The flags of an entry with its comment, the text flag and the key in force.
uint8_t EntryFlags(const EntryHeader& entry, bool isText, uint16_t key);
// The directory the rule of an entry being added shows: every character of
// the source path before its last backslash, or the current directory.
std::string SourceDirectoryText(std::string_view sourcePath);

// Adds the disk file selected as sourcePath to the archive (positioned at its
// end), and fills every field of entry anew: what was written. The entry is
// stored under storedName when one is given (an entry freshened in place
// keeps its name), else under the source's path without its drive. A source
// that cannot be opened or read whole is ReadFailed; the archive's own
// failures are those of the block routines.
ArchiveResult AddFile(dos::Handle archive, std::string_view sourcePath, EntryHeader& entry,
                      const EntryWriting& writing, std::string_view storedName = {});
// Copies the entry whose header was just read from oldArchive (positioned at
// its first data byte) into newArchive (at its end), header and data as they
// are, through the encoder's WorkBuffer. Afterwards both files are
// positioned after the entry. An old archive that does not hold the data its
// header claims is ReadFailed, and a copy that would make the new archive
// reach 2 GiB TooLarge, both before anything is written.
ArchiveResult CopyEntry(dos::Handle oldArchive, dos::Handle newArchive, EntryHeader& entry,
                        DensedEncoder& encoder);

}  // namespace kelvo
