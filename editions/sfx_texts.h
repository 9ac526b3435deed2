// The user-visible texts of the self-extractor: its banner, usage lines,
// questions, counts, listing heads and run-time error report. The entry lines
// (verdicts, damage) are the archive layer's texts of the same edition.
#pragma once

namespace kelvo {

struct SfxTexts {
  const char* banner;        // the whole banner line, without its end
  const char* usage;         // before the program's own name
  const char* usageTail;     // after it
  const char* commands;      // the second usage line
  const char* extractFiles;  // asked when there is no argument
  const char* fileExists;    // after the name padded to 13
  const char* noDirectory;   // after the directory padded to 13
  const char* skipped;       // before the name of a file not overwritten
  const char* extracted;     // counts, before the number
  const char* tested;
  const char* files;         // after the number
  const char* extracting;    // verbs of the entry line
  const char* testing;
  const char* nameHead;      // the listing's column heads
  const char* lengthHead;
  const char* sizeHead;
  const char* dateHead;
  const char* timeHead;
  const char* kb;            // after a size shown in kilobytes
  const char* runTimeError;  // before the code
  const char* runTimeEnd;    // after the code
  const char* allFiles;      // the pattern when none is given
  // In place of the run-time error report when another run works on the
  // archive.
  const char* archiveInUse;
};

extern const SfxTexts SfxText;

}  // namespace kelvo
