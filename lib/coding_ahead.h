// Coding ahead: adding files with several threads at work. The files an
// add step will write are planned in the order it writes them; worker threads open, read
// and code them ahead, each into what the run's thread then does with it,
// step by step: the same progress display, the same bytes written to the
// archive, the same failures at the same steps as AddFile on the run's own
// thread. The run's thread alone writes the archive, asks the questions and
// shows the lines, so volumes, comments and the order of every text are
// as with one thread. Memory stays bounded: a worker whose coded bytes are
// not yet wanted waits.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "archive/archive_result.h"
#include "archive/entry_observer.h"
#include "archive/format.h"
#include "platform/dos.h"
#include "select/short_string.h"

namespace kelvo {

// A file an add step will write: the path it was selected under, and the
// name its entry keeps (freshening), empty for its own path.
struct FileToAdd {
  ShortString source;
  ShortString storedName;
};

class CodingAhead {
 public:
  // Codes with `threads` worker threads (2 or more make sense).
  explicit CodingAhead(int threads);
  // Stops the workers and waits for them; what they coded and nobody wrote
  // is dropped.
  ~CodingAhead();
  CodingAhead(const CodingAhead&) = delete;
  CodingAhead& operator=(const CodingAhead&) = delete;

  // Plans files to be written after those planned before; their coding
  // starts as soon as there is room for it.
  void Plan(const std::vector<FileToAdd>& files);
  // Whether the next file to be written is planned, as source stored under
  // storedName.
  bool IsNext(std::string_view source, std::string_view storedName) const;
  // Waits until the next planned file is open and measured: its size, or
  // why it could not be opened (AddNext then gives the same failure, having
  // written nothing and told the observer nothing). A break, or a failure
  // on its worker, ends the run here as AddNext would.
  ArchiveResult MeasureNext(int32_t& size);
  // AddFile of the next planned file into the archive (positioned at its
  // end), under the key and with the observer given: the same entry, the
  // same bytes and the same steps shown. A failure of the run's own (a
  // break, no memory on a worker) ends the run here, as it would have
  // where it happened.
  ArchiveResult AddNext(dos::Handle archive, EntryHeader& entry, uint16_t key,
                        EntryObserver& observer);

  struct Coded;  // a file being coded, and what it gives

 private:
  class Work;
  std::unique_ptr<Work> work_;
};

}  // namespace kelvo
