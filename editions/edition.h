// What distinguishes the two editions besides their texts. Each subsystem
// keeps its texts in a table of its own (editions/*_texts.h); the tables and
// this record are defined once per edition in editions/en and editions/ru.
#pragma once

namespace kelvo {

struct Edition {
  bool russian;
  const char* processorName;  // the middle text of the usage box's top border
  bool processorCheck;        // refuse to run before an 80286
  bool dayFirst;              // dates as day, month, year
  bool showFileTimes;         // time per file after adding and extracting
};

extern const Edition TheEdition;

}  // namespace kelvo
