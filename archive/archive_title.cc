// The archive title: the name of the archive opened or created and the date
// its file was last written.
#include <string>

#include "archive/archive_header.h"
#include "archive/display.h"
#include "editions/archive_texts.h"
#include "editions/edition.h"
#include "select/decimal.h"
#include "select/strings.h"

namespace kelvo {

std::string ArchiveDateLine(uint32_t created) {
  UnpackedTime t = UnpackDosTime(created);
  // The table holds exactly twelve names; a damaged month shows a marker.
  const char* month =
      (t.month >= 1 && t.month <= 12) ? ArchiveText.monthNames[t.month - 1] : ArchiveText.badMonth;
  std::string line = ArchiveText.archiveDate;
  if (TheEdition.dayFirst) {
    line += std::to_string(t.day) + " " + month;
  } else {
    line += std::string(month) + " " + std::to_string(t.day);
  }
  line += " " + std::to_string(t.year) + "  " + std::to_string(t.hours) + ":" +
          std::to_string(t.minutes) + ":" + std::to_string(t.seconds);
  return line;
}

ShortString ListingDateTime(uint32_t fileTime) {
  UnpackedTime t = UnpackDosTime(fileTime);
  ShortString line = TwoDigits(TheEdition.dayFirst ? t.day : t.month);
  line += '/';
  line += TwoDigits(TheEdition.dayFirst ? t.month : t.day).view();
  line += '/';
  line += DecimalField(t.year, 4).view();
  line += ' ';
  line += TwoDigits(t.hours).view();
  line += ':';
  line += TwoDigits(t.minutes).view();
  return line;
}

void ShowArchiveTitle(std::string_view name, uint8_t kind, const ArchiveHeader& header) {
  LastNameWidth = 0;
  std::string text = "\n";
  text += kind == TitleOpen ? ArchiveText.openArchive : ArchiveText.createArchive;
  text += name;
  text += "\n";
  text += ArchiveDateLine(header.created);
  text += "\n\n";
  dos::WriteOut(text);
}

}  // namespace kelvo
