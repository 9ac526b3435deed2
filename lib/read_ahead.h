// The reader's reading ahead within one archive file: the program's thread
// reads the entry headers ahead, and worker threads test or restore the
// entries worth it before their turn (into the file the program's
// ScratchMaker makes for each), keeping what the observer would hear. In
// the entry's turn the reader takes what was done, or does it then itself.
// An entry whose bytes may depend on what the entries before it left in the
// decoder's buffers (possible only in an archive no kelvo program wrote), or
// whose data is damaged, is left to its turn, so that every result is the
// one the reader gives alone; so is a large Densed entry that holds most of
// what is left of the archive, which its turn decodes block by block on a
// pool of its own. When a worker's restore fails (a full disk, say), what
// was done ahead goes and the rest of the archive is taken in turn, that
// entry first, so that it fails, or not, as without workers.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "archive/entry_header.h"
#include "archive/entry_reader.h"
#include "densed/densed.h"
#include "kelvo/reader.hpp"
#include "lib/ahead_decoding.h"
#include "platform/dos.h"

namespace kelvo::api::impl {

// What a worker made of an entry, handed to its turn.
struct DoneAhead {
  uint32_t startedMs = 0;
  std::vector<ProgressStep> shown;
  std::unique_ptr<FileSink> sink;  // Extract mode
  uint16_t computed = 0;
  bool damaged = false;
  // The leading bytes of the decoder's block half the entry leaves.
  std::vector<uint8_t> half;
};

class ReadAheadEngine {
 public:
  // The archive is positioned at its first entry header (of volume
  // `volume`); it is read through it and through views of it. key: the
  // archive's key.
  ReadAheadEngine(const ReadAhead& options, dos::Handle archive, int volume, uint16_t key);
  // Stops the workers, waits for them and discards what they made that was
  // not taken.
  ~ReadAheadEngine();
  ReadAheadEngine(const ReadAheadEngine&) = delete;
  ReadAheadEngine& operator=(const ReadAheadEngine&) = delete;

  // The next entry header, where it is and where its data begins: Ok, End
  // at the end of the archive file, or the failure that ends the walk.
  // The entry given before and not taken goes. May end the call with a
  // RunErrorSignal (a break).
  Status Next(EntryHeader& header, int64_t& headerOffset, int64_t& dataOffset);
  // Whether the reading ahead stopped at the entry Next gave (its data
  // could not be passed): the reader goes on from it alone.
  bool Exhausted() const;
  // What was done ahead for the entry Next gave, once its worker is done
  // (waiting for it, looking for a break meanwhile); nothing when it is to
  // be done in its turn (what was made then goes). The entry is taken
  // either way. `testing`: what the turn does, which must be what was done.
  std::optional<DoneAhead> Take(bool testing);
  // Whether the entry Next gave is to be decoded block by block in its
  // turn, and the decoder that does it.
  const BlockDecoding* BlocksFor();
  void DirectoriesMade();
  bool LookedAhead();

 private:
  class Work;
  std::unique_ptr<Work> work_;
};

}  // namespace kelvo::api::impl
