// Extracting and testing with several threads at work, through the archive
// layer: what the add family's test of the new archive it is writing uses
// (extract and test read archives through the library's reader, whose
// reading ahead works as this does). The run's thread
// reads the entry headers ahead; worker threads restore (or test) the
// entries worth it before their turn, each into a scratch file of its own
// beside the file it becomes, and keep what the entry's display would show.
// In its turn the run's thread asks what it asks, shows the entry's line and
// progress, gives the verdict and names the file, exactly as ExtractEntry
// would: nothing is named out of order, a question is never asked before
// its turn, and an entry that was restored ahead but is then not wanted
// goes. An entry whose bytes depend on what the entries before it left in
// the decoder's buffers (possible only in an archive this program did not
// write), or whose data is damaged, is restored again in its turn on the
// run's thread, with the run's own decoder, so that every result is the
// one-thread result. When a worker's restoring fails (a full disk, say),
// what was restored ahead goes and the rest of the run is done on the run's
// thread alone, that entry first: it then fails, or not, as on one thread.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "archive/archive_result.h"
#include "archive/entry_reader.h"
#include "archive/format.h"
#include "archive/scratch_file.h"
#include "platform/dos.h"

namespace kelvo {

class ParallelExtract {
 public:
  // Whether an entry read ahead is worth restoring before its turn: now,
  // once a directory has been made (Later), or only in its turn. The judge
  // is asked on the worker that is to restore the entry, so it must be
  // safe to call from any thread. When extracting, Now also says that the
  // entry's name was found safe (IsSafeTarget) and its directory there.
  enum class Prospect : uint8_t { Now, Later, InItsTurn };
  using Judge = std::function<Prospect(const EntryHeader& entry)>;

  // The archive is positioned at its first entry; it is read through it
  // and through views of it. threads: the run's threads (testing puts as
  // many workers to it; extracting at most four, as the files they make
  // take turns at their directory's locks). testing: entries are only
  // tested. key: the run's key, under which scrambled entries are read.
  // Scratch files are made through scratchFiles.
  ParallelExtract(int threads, dos::Handle archive, bool testing, uint16_t key,
                  ScratchFiles& scratchFiles, Judge judge);
  // Stops the workers, waits for them and removes what they restored that
  // nobody named.
  ~ParallelExtract();
  ParallelExtract(const ParallelExtract&) = delete;
  ParallelExtract& operator=(const ParallelExtract&) = delete;

  // The next entry header (NextEntry): false at the end of the archive; a
  // failure to read it ends the run, in its turn.
  bool Next(EntryHeader& entry);
  // ExtractEntry of the entry Next gave, with what was done ahead. The
  // archive is left where the reading ahead has got to. safeTarget: what
  // IsSafeTarget said of the entry's name in its turn, just before (no
  // directory but its own made since); the entry's data is restored only
  // where it says yes.
  ExtractResult Extract(EntryHeader& entry, const EntryReading& reading, bool safeTarget);
  // SkipEntryData of the entry Next gave: what was restored of it goes.
  void Skip();
  // Directories were made: entries read ahead that waited for one may
  // start.
  void DirectoriesMade();
  // Whether the worker of the entry Next gave has already looked at its
  // name, found it safe and made its scratch file in the entry's directory
  // (reached without a link). The run makes only directories and files and
  // removes none but its scratch files, so nothing it did since can have
  // made that name unsafe or its directory go: with nothing asked in
  // between, the look stands for the one of its turn.
  bool LookedAhead();

 private:
  class Work;
  std::unique_ptr<Work> work_;
};

}  // namespace kelvo
