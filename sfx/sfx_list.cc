// The stub's listing: a head, one line per matching entry with its sizes and
// date, and the totals, whose line the exit handler's final newline ends.
#include "archive/archive_header.h"
#include "archive/entry_header.h"
#include "archive/safe_name.h"
#include "commands/archive_io.h"
#include "commands/entry_texts.h"
#include "editions/edition.h"
#include "editions/sfx_texts.h"
#include "platform/dos.h"
#include "select/decimal.h"
#include "select/match.h"
#include "select/names.h"
#include "select/strings.h"
#include "sfx/sfx.h"

namespace kelvo {
ShortString SfxSizeField(int64_t size) { return SizeField(size, SfxText.kb); }

ShortString SfxListLine(const EntryHeader& entry) {
  ShortString line(Contains(entry.name, '\\') ? "+" : " ");
  // Control characters of the stored name are shown as "?".
  line += PadRight(ShortString(Printable(NameOf(entry.name))), ' ', 12).view();
  line += SfxSizeField(entry.originalSize).view();
  line += SfxSizeField(entry.packedSize).view();
  line += ' ';
  line += ListingDateTime(entry.fileTime).view();
  return line;
}

void SfxListFiles(SfxRun& run) {
  ArchiveHeader header;
  SfxOpenArchive(run, header);
  ShortString head(SfxText.nameHead);
  head += RightAlign(SfxText.lengthHead, 8).view();
  head += RightAlign(SfxText.sizeHead, 8).view();
  head += RightAlign(SfxText.dateHead, 9).view();
  head += RightAlign(SfxText.timeHead, 8).view();
  dos::WriteOut(head + "\n" + Fill('-', 46).view() + "\n");

  // Totals in 64 bits: the sizes of many large entries do not fit in 32.
  int64_t totalLength = 0, totalSize = 0;
  int32_t count = 0;
  EntryHeader entry;
  while (NextEntry(run.sfxArchive.handle, entry)) {
    if (MatchName(run.fileSpec, entry.name)) {
      dos::WriteOut(SfxListLine(entry) + "\n");
      totalLength += entry.originalSize;
      totalSize += entry.packedSize;
      ++count;
    }
    Require(SkipEntryData(run.sfxArchive.handle, entry));
  }
  dos::WriteOut(Fill('-', 30) + "\n" + DecimalField(count, 4).view() + SfxText.files +
                SfxSizeField(totalLength).view() + SfxSizeField(totalSize).view());
}

}  // namespace kelvo
