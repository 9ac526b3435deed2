// Writing entries into a new archive: AddFile turns one disk file into an
// entry (Stored for at most 60 bytes, Densed above), CopyEntry carries an
// entry of the old archive over unchanged.
#pragma once
#include <cstdint>
#include <string_view>

#include "archive/format.h"
#include "densed/densed.h"
#include "platform/dos.h"

namespace kelvo {

// Files of at most this many bytes are Stored, larger ones Densed.
constexpr int32_t StoredLimit = 60;
// CopyEntry moves data in pieces of the whole WorkBuffer.
constexpr size_t CopyPiece = 65504;

// Adds the disk file selected as sourcePath to the archive (positioned at its
// end), showing verb ("Adding: " or "Updating: ") and the name, asking for a
// comment with /c, and printing the ratio, with the run's encoder. Fills
// every field of entry anew. The entry is stored under storedName when one
// is given (an entry freshened in place keeps its name), else under the
// source's path without its drive.
// Always gives 0; every failure ends the run.
int16_t AddFile(dos::Handle archive, std::string_view sourcePath, std::string_view verb,
                EntryHeader& entry, std::string_view storedName = {});
// Copies the entry whose header was just read from oldArchive (positioned at
// its first data byte) into newArchive (at its end), header and data as they
// are, through the run encoder's WorkBuffer. Afterwards both files are
// positioned after the entry.
void CopyEntry(dos::Handle oldArchive, dos::Handle newArchive, EntryHeader& entry);
// Reads the first block (at most `limit` bytes, at most BlockSize) into the
// upper half of the encoder's WorkBuffer, adds its check to sum and decides
// whether the file is text. Returns its length, the FirstBlockLength.
uint16_t AnalyseFirstBlock(DensedEncoder& encoder, dos::Handle file, size_t limit, bool& isText,
                           uint16_t& sum);
// The Stored encoder: the first piece is already in the upper half of the
// encoder's WorkBuffer and summed into checkValue; packedSize holds the
// file's size on entry and the number of bytes written on return.
void StoredEncode(DensedEncoder& encoder, dos::Handle source, dos::Handle archive,
                  int32_t& packedSize, uint16_t& checkValue, bool isText);

}  // namespace kelvo
