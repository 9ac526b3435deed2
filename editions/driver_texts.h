// The texts of the command driver: the banner, the usage box, the command-line
// messages, the answer words of the one-key questions and the messages of the
// exit handler. All texts are code page 866 bytes.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/run_error.h"

namespace kelvo {

// The message of one RunError code. Codes 189 to 193, 196 and 198 name the
// archive: their message is `text`, the archive name, then `tail`; other
// messages have no tail (nullptr).
struct RunErrorText {
  RunErrorCode code;
  const char* text;
  const char* tail;
};

struct DriverTexts {
  // Banner line: the program's name and version, then the maker's notice.
  const char* banner;  // "KelVo 1.0Beta"
  const char* notice;

  // Usage box: the top border is left + TheEdition.processorName + right.
  const char* usageTopLeft;
  const char* usageTopRight;
  // Rows 0 to 15 (padded to 77 columns by the box) and row 17.
  const char* usageRows[16];
  const char* contactLine;

  // Command-line messages, each written around the offending text.
  const char* unknownSwitchHead;  // "Unknown swith ["
  const char* unknownSwitchTail;  // "] ignored."
  const char* unknownVolumeHead;  // "Unknown value ["
  const char* unknownVolumeTail;  // "] of volume."

  // Answer words of the questions, in the order Yes, No, Always, Quit.
  const char* answerWords[4];

  // Exit handler messages.
  const RunErrorText* errors;
  size_t errorCount;
  const char* unnamedErrorHead;  // before the code, right-aligned in 4
  const char* unnamedErrorTail;  // after it ("" in English)
  const char* archiveDeleted;    // "Archive deleted. "
  const char* timeOfWork;        // "Time of work: "
  // A new archive that could not replace the old one:
  // head, ArchiveName, middle, TempArchiveName, tail.
  const char* notReplacedHead;
  const char* notReplacedMiddle;
  const char* notReplacedTail;
};

extern const DriverTexts DriverText;

}  // namespace kelvo
