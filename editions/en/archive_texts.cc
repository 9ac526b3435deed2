// The English texts of the archive format and entry I/O.
#include "editions/archive_texts.h"

namespace kelvo {

const ArchiveTexts ArchiveText = {
    .openArchive = "Open archive - ",
    .createArchive = "Create archive - ",
    .archiveDate = "Archive date -  ",
    .monthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov",
                   "Dec"},
    .badMonth = "???",
    .commentPrompt = "Comment:    ",
    .emptyRatio = "   0%  ",
    .ratioTail = "%  ",
    .crcError = "CRC Error ! ",
    .crcOk = "CRC OK. ",
    .unknownMethod = "Skipped.Unknown method.",
    .damaged = "File damaged or garbled.",
    .unsafeName = "Skipped.Unsafe name.",
};

}  // namespace kelvo
