// The English texts of the file selection and of the elapsed-time line.
#include "editions/select_texts.h"

namespace kelvo {

const SelectTexts SelectText = {
    .selecting = "Selecting file(s): ",
    .selected = "Selected ",
    .selectedFiles = " file(s).",
    .tooLarge = "File [",
    .tooLargeEnd = "] is too large (2 GB or more), skipped.",
    .tooLong = "Name [",
    .tooLongEnd = "] is too long (255 characters at most), skipped.",
    .caseTwin = "Name [",
    .caseTwinOf = "] differs from [",
    .caseTwinEnd = "] only in case, skipped.",
    .backslashName = "Name [",
    .backslashNameEnd = "] holds a backslash, skipped.",
    .controlChar = "Name [",
    .controlCharEnd = "] holds a control character, skipped.",
    .elapsedHours = " hour.",
    .elapsedMinutes = " min.",
    .elapsedSeconds = " sec.",
    .elapsedShortest = "0.1 sec.",
};

}  // namespace kelvo
