// What the entry writer and reader report while they move an entry's data.
// The archive layer shows nothing and asks nothing itself: the program that
// runs it (the archiver's commands, the self-extractor) implements this
// interface and shows each step, in its own words, as it sees fit.
#pragma once
#include <cstdint>
#include <string_view>

#include "archive/format.h"
#include "select/short_string.h"

namespace kelvo {

// How restoring or testing one entry ended.
enum class EntryOutcome : uint8_t {
  Good,           // the check value agrees
  CheckError,     // restored, with a check value that differs
  Damaged,        // the data cannot be restored: damaged, cut short, or
                  // scrambled without the key that unscrambles it
  UnknownMethod,  // skipped: no decoder for its method
  UnsafeName,     // skipped: its name leads out of the current directory,
                  // or through a symbolic link on the disk
};

class EntryObserver {
 public:
  // A disk file is being added as the entry `name`; sourceDirectory is the
  // directory the file is taken from (the current one when its path names
  // none).
  virtual void AddingStarted(const ShortString& name, std::string_view sourceDirectory) = 0;
  // The comment of the entry being added, asked for once it is started;
  // empty for none.
  virtual ShortString AskComment() = 0;
  // The entry being added is written: its data, and its header but for the
  // trailer, which is rewritten next.
  virtual void EntryWritten(const EntryHeader& entry) = 0;

  // The entry `name` is being restored or tested.
  virtual void ReadingStarted(const ShortString& name) = 0;
  // How it ended. checkAgrees: the check value computed equals the stored
  // one (for a Damaged entry it is false whenever the entry is scrambled).
  virtual void EntryRead(EntryOutcome outcome, bool checkAgrees) = 0;

  // The work on the entry being added or restored began at `clockMs`
  // (ClockMs), before the entry was started here (its data was coded or
  // restored by another thread ahead of its turn): its time counts from
  // then.
  virtual void WorkBeganAt(uint32_t clockMs) { (void)clockMs; }

  // The entry's data moves: an amount of `size` bytes, of which `fraction`
  // (0 to 1) is done.
  virtual void ProgressStarted(int32_t size) = 0;
  virtual void ProgressShown(double fraction) = 0;

 protected:
  ~EntryObserver() = default;
};

}  // namespace kelvo
