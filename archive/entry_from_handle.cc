// An entry from an open handle: the steps of AddFile after the file is open,
// on any handle (the Stored encoder for at most StoredLimit bytes, the Densed
// encoder above, the text flag from the first block).
#include "archive/entry_from_handle.h"

#include "archive/block_io.h"
#include "archive/entry_header.h"
#include "archive/file_streams.h"
#include "densed/block_check.h"
#include "densed/text_reduction.h"

namespace kelvo {

// Turns the bytes behind an open handle into one archive entry: the header goes out first with
// provisional trailer values, the data follows, and the trailer is then rewritten in place. One
// check value runs through the whole path, started at CheckStart, fed by the first block read here
// and handed on to the encoder. A failure returns at once, leaving in the archive whatever was
// already written.
ArchiveResult AddEntryFromHandle(dos::Handle archive, dos::Handle source,
                                 std::string_view sourceDirectory, EntryHeader& entry,
                                 const EntryWriting& writing) {
  const int64_t size = dos::Size(source);
  // The size must fit the signed 32-bit originalSize: 2147483647 passes, 2147483648 is ReadFailed.
  // The seek makes the handle's earlier position irrelevant.
  if (size < 0 || size > 0x7FFFFFFF || !dos::Seek(source, 0)) return ArchiveResult::ReadFailed;
  entry.originalSize = int32_t(size);
  entry.checkValue = CheckStart;
  entry.packedSize = entry.originalSize;

  writing.observer.AddingStarted(entry.name, sourceDirectory);
  entry.comment = writing.observer.AskComment();

  // With no data the check value stays CheckStart, which DecodeEntryData compares against when it
  // only checks an entry. Leaving here also keeps firstBlockLength - 1 below from wrapping around.
  if (entry.originalSize == 0) {
    entry.flags = EntryFlags(entry, false, writing.key);
    entry.method = Stored;
    if (ArchiveResult r = WriteEntryHeader(archive, entry); r != ArchiveResult::Ok) return r;
    entry.packedSize = 0;
    writing.observer.EntryWritten(entry);
    return RewriteEntryTrailer(archive, entry);
  }

  DensedEncoder& encoder = writing.encoder;
  // The first block, the FirstBlockLength: every later block is read in
  // pieces of this size.
  size_t firstBlockLength =
      size_t(entry.originalSize < BlockSize ? entry.originalSize : BlockSize);
  // ReadAndCheck overwrites firstBlockLength with the count it read, so the count asked for is
  // kept to detect a short read.
  const size_t expected = firstBlockLength;
  if (ArchiveResult r =
          ReadAndCheck(source, encoder.BlockHalf(), firstBlockLength, entry.checkValue);
      r != ArchiveResult::Ok)
    return r;
  if (firstBlockLength < expected) return ArchiveResult::ReadFailed;
  bool isText = IsTextFile(encoder.BlockHalf(), firstBlockLength);
  entry.method = entry.originalSize <= StoredLimit ? Stored : Densed;
  if (entry.method == Stored && encoder.BlockHalf()[firstBlockLength - 1] == CarriageReturn)
    isText = false;
  // Flags and method must be final before the header is written, as the later rewrite touches only
  // the trailer.
  entry.flags = EntryFlags(entry, isText, writing.key);
  if (ArchiveResult r = WriteEntryHeader(archive, entry); r != ArchiveResult::Ok) return r;

  if (entry.method == Stored) {
    if (ArchiveResult r = StoredEncode(writing, source, archive, entry.packedSize,
                                           entry.checkValue, isText);
        r != ArchiveResult::Ok)
      return r;
  } else {
    // The first block already sits in the encoder's buffer, so the stream is given only the bytes
    // still unread.
    FileStreams streams = FileStreams::ForEncode(
        source, uint32_t(entry.originalSize) - uint32_t(firstBlockLength), archive, writing.key,
        writing.observer);
    uint32_t packed = 0;
    CodecResult result = encoder.Encode(streams, uint32_t(entry.originalSize),
                                        uint16_t(firstBlockLength), entry.checkValue, isText,
                                        packed);
    if (ArchiveResult r = FailureOf(result, streams); r != ArchiveResult::Ok) return r;
    entry.packedSize = int32_t(packed);
  }

  writing.observer.EntryWritten(entry);
  return RewriteEntryTrailer(archive, entry);
}

}  // namespace kelvo
