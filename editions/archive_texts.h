// The user-visible texts of the archive format and entry I/O: the archive
// title, the entry writer's and reader's line texts, and the method names.
#pragma once

namespace kelvo {

struct ArchiveTexts {
  const char* openArchive;    // title of an archive opened
  const char* createArchive;  // title of an archive created
  const char* archiveDate;    // head of the archive date line
  const char* monthNames[12];
  const char* badMonth;       // shown for a stored month outside 1..12
  const char* commentPrompt;  // asked before each added file with /c
  const char* emptyRatio;     // the ratio of an empty file
  const char* ratioTail;      // after the ratio of other files
  const char* crcError;       // verdicts, indexed by the outcome
  const char* crcOk;
  const char* unknownMethod;  // an entry whose method has no decoder
  const char* damaged;        // an entry that cannot be restored
  const char* unsafeName;     // an entry whose name leaves the current directory
};

extern const ArchiveTexts ArchiveText;

}  // namespace kelvo
