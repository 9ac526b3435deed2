// The l and v commands: one archive's table of matching entries, one line
// per entry, and the totals line.
#include "archive/safe_name.h"
#include "commands/commands.h"
#include "commands/entry_display.h"
#include "commands/entry_texts.h"
#include "commands/library_results.h"
#include "commands/opened_archive.h"
#include "editions/commands_texts.h"
#include "editions/edition.h"
#include "kelvo/reader.hpp"
#include "platform/dos.h"
#include "select/decimal.h"
#include "select/names.h"
#include "select/selection.h"
#include "select/strings.h"

namespace kelvo {
namespace {

constexpr int NameColumn = 12;
constexpr int CommentShown = 60;

void Out(std::string_view text) { dos::WriteOut(text); }

// A size in the listing's form, its kilobytes marked "kb".
ShortString ListedSize(int64_t size) { return SizeField(size, CommandsText.kilobytes); }

// packed / original (over 1 when original is 0), 3 decimals in 7 characters.
ShortString RatioField(int64_t packed, int64_t original) {
  double divisor = original == 0 ? 1.0 : static_cast<double>(original);
  return RealField(static_cast<double>(packed) / divisor, 7, 3);
}

// The letter of pair `pair` of the letter table for a clear or set bit.
char Letter(int pair, bool set) { return CommandsText.attributeLetters[pair * 2 + (set ? 1 : 0)]; }

ShortString MethodName(uint8_t method) {
  if (method <= uint8_t(api::Method::Densed)) return ShortString(CommandsText.methodNames[method]);
  return ShortString(CommandsText.unknownMethod);
}

void WriteTitles() {
  const CommandsTexts& t = CommandsText;
  ShortString line = RightAlign(t.titleName, 13);
  line += RightAlign(t.titleLength, 8).view();
  line += RightAlign(t.titleSize, 8).view();
  line += RightAlign(t.titleRatio, 7).view();
  line += RightAlign(t.titleMethod, 9).view();
  line += RightAlign(t.titleCrc, 5).view();
  line += RightAlign(t.titleDate, 9).view();
  line += RightAlign(t.titleTime, 8).view();
  line += RightAlign(t.titleAttr, 5).view();
  line += RightAlign(t.titleTpc, 4).view();
  Out(line);
  Out("\n");
}

}  // namespace

void ListLine(const api::Entry& entry, bool showComment) {
  ShortString line;
  line += Letter(4, entry.name.bytes.find('\\') != std::string::npos);
  // The name and the comment come from the archive: control characters in
  // them are shown as "?".
  line += PadRight(ShortString(Printable(NameOf(ShortString(entry.name.bytes)))), ' ', NameColumn)
              .view();
  line += ListedSize(entry.originalSize).view();
  line += ListedSize(entry.packedSize).view();
  line += RatioField(entry.packedSize, entry.originalSize).view();
  line += RightAlign(MethodName(entry.method), 9).view();
  Out(line);
  if (entry.hasComment && showComment) {
    Out(" ");
    Out(Printable(ShortString(entry.comment.bytes).Left(CommentShown)));
    Out("\n");
    return;
  }
  line = RightAlign(Hex4(entry.checkValue), 5);
  line += ' ';
  line += ListingDateTime(entry.dosTime).view();
  line += ' ';
  line += Letter(0, entry.attributes & dos::AttrReadOnly);
  line += Letter(1, entry.attributes & dos::AttrHidden);
  line += Letter(2, entry.attributes & dos::AttrSystem);
  line += Letter(3, entry.attributes & dos::AttrArchive);
  line += ' ';
  line += Letter(5, entry.text);
  line += Letter(5, entry.garbled);
  line += Letter(5, entry.hasComment);
  Out(line);
  Out("\n");
}

void ListArchive(RunContext& run, EntryDisplay& display) {
  api::Reader reader;
  Require(reader.OpenCp866(run.archiveFile.name.view()));
  ArchiveOpened(run, reader.Archive(), display);
  WriteTitles();
  Out(Fill('-', 75));
  Out("\n");
  // The sums are kept wide, so that archives of more than 2 GiB in all still
  // show their true totals.
  int64_t originalSum = 0, packedSum = 0, count = 0;
  api::Entry entry;
  api::Status status;
  while ((status = reader.Next(entry)) == api::Status::Ok) {
    if (MatchesAny(run.args, ShortString(entry.name.bytes))) {
      ListLine(entry, run.options.comment);
      originalSum += entry.originalSize;
      packedSum += entry.packedSize;
      ++count;
    }
  }
  if (status != api::Status::End) Require(status);
  Out(Fill('-', 39));
  Out("\n");
  ShortString line = DecimalField(count, 4);
  line += CommandsText.filesWord;
  line += ListedSize(originalSum).view();
  line += ListedSize(packedSum).view();
  line += RatioField(packedSum, originalSum).view();
  Out(line);
  Out("\n");
}

}  // namespace kelvo
