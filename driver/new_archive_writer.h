// A new archive written for the run's command by a writer the command layer
// owns (the library's), which the run's context holds until the end of the
// run so that the exit handler settles it as it settles the run's own new
// archive: put in place at a normal end, abandoned otherwise.
#pragma once
#include <cstdint>

namespace kelvo {

// What settling the new archive did with it.
enum class NewArchiveFate { Replaced, KeptApart, Removed };

class NewArchiveWriter {
 public:
  virtual ~NewArchiveWriter() = default;
  // Settles the new archive as the end of a run with `code` does: with code
  // 0 it takes the old archive's place (KeptApart, with the line saying
  // where it was kept, when it cannot; Removed when it holds no entry);
  // with any other code it is removed and the old archive stays. Never
  // raises a RunError; afterwards the writer holds nothing.
  virtual NewArchiveFate Settle(uint16_t code) = 0;
};

}  // namespace kelvo
