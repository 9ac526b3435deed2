// The questions asked about an entry before it is restored, by the archiver
// and the self-extractor alike: "File Exist.Overwrite?" and "Directory not
// found.Create?".
#pragma once
#include "driver/prompt.h"
#include "select/short_string.h"

namespace kelvo {

// Asks `subject` (the entry's name, or its directory) padded to 13
// characters followed by `question`, with Yes, No and Always. Always turns
// alwaysYes on for the rest of the run. No writes `skipped` and the entry's
// name as a line, and gives false. The names come from the archive: their
// control characters are shown as "?".
bool ConfirmEntry(const PromptDevice& questions, const ShortString& subject, const char* question,
                  const char* skipped, const ShortString& entryName, bool& alwaysYes);

}  // namespace kelvo
