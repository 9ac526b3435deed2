// The user-visible texts of the file selection and of the elapsed-time line.
#pragma once

namespace kelvo {

struct SelectTexts {
  const char* selecting;      // on the console before a recursive search
  const char* selected;       // "Selected " ... count ...
  const char* selectedFiles;  // ... " file(s)." at the end of the search
  const char* tooLarge;       // before the name of a file left out for its size
  const char* tooLargeEnd;    // after that name
  const char* tooLong;        // before a name too long to be stored, left out
  const char* tooLongEnd;     // after that name
  // A host file left out because another one has the same name in another
  // case: before its name, between it and the other's name, at the end.
  const char* caseTwin;
  const char* caseTwinOf;
  const char* caseTwinEnd;
  // A host file left out because its name holds a backslash: before the
  // name, after it.
  const char* backslashName;
  const char* backslashNameEnd;
  // A host file left out because its name holds a control character (it
  // could never be extracted): before its name, after it.
  const char* controlChar;
  const char* controlCharEnd;
  // The units of the elapsed time, and the text for the shortest runs.
  const char* elapsedHours;
  const char* elapsedMinutes;
  const char* elapsedSeconds;
  const char* elapsedShortest;
};

extern const SelectTexts SelectText;

}  // namespace kelvo
