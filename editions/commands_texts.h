// The texts of the archive commands: the listing's titles and columns, the
// verbs and count words of add, extract, test and delete, and their
// questions. One table per edition (editions/en, editions/ru).
#pragma once

namespace kelvo {

struct CommandsTexts {
  // Listing column titles, in order; each is right-aligned in its width
  // (13, 8, 8, 7, 9, 5, 9, 8, 5, 4).
  const char* titleName;    // "    NAME     "
  const char* titleLength;  // "Length"
  const char* titleSize;    // "Size"
  const char* titleRatio;   // "Ratio"
  const char* titleMethod;  // "Method"
  const char* titleCrc;     // "CRC"
  const char* titleDate;    // "Date"
  const char* titleTime;    // "Time"
  const char* titleAttr;    // "Attr"
  const char* titleTpc;     // "TPC"
  const char* kilobytes;    // "kb", after a size shown in kilobytes
  const char* methodNames[3];  // codes 0, 1, 2
  const char* unknownMethod;   // any other method code
  // Twelve letters used in pairs (clear, set): read-only, hidden, system,
  // archive, path indicator, entry flag.
  const char* attributeLetters;  // "WR-H-S-A +-+"

  // " file(s) " after every count.
  const char* filesWord;

  // Add family.
  const char* adding;    // "Adding: "
  const char* updating;  // "Updating: "
  const char* added;     // "Added "
  const char* updated;   // "Updated "
  const char* volumeFull;  // "Volume is full.New volume?"
  // A moved file that is not deleted because another host file has its name
  // in another case: before its name, between it and the other's, at the end.
  const char* notDeleted;
  const char* notDeletedTwin;
  const char* notDeletedEnd;
  // m with /t: no file is deleted when the test of the archive found an
  // entry that failed.
  const char* notDeletedTest;
  // A further volume of the set an add run replaced, deleted once the new
  // set is in place: before its name, after it.
  const char* oldVolume;
  const char* oldVolumeEnd;

  // Extract and test, indexed by test mode (0 extract, 1 test).
  const char* extractVerb[2];   // "Extracting: ", "Testing: "
  const char* extractCount[2];  // "Extracted ", "Tested "
  const char* fileExists;       // " File Exist.Overwrite?"
  const char* dirNotFound;      // " Directory not found.Create?"
  const char* skipped;          // "Skiped "

  // Delete.
  const char* deleting;  // "Deleting: "
  const char* deleted;   // "Deleted "
};

extern const CommandsTexts CommandsText;

}  // namespace kelvo
