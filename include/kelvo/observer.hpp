// What a reader or a writer tells the program that uses it while it works,
// and the questions it asks: the program implements Observer and hands it to
// the reader or writer (SetObserver). Every member has a default that does
// nothing (and answers Yes), so a program overrides only what it wants.
//
// The calls come on the thread that called the reader or writer, from inside
// that call; an observer must not call the same reader or writer back,
// except where a member says so.
#ifndef KELVO_OBSERVER_HPP
#define KELVO_OBSERVER_HPP

#include <cstdint>
#include <string>

#include "kelvo/export.h"
#include "kelvo/types.hpp"

namespace kelvo::api {

// The answer to a question. Stop ends the call that asked with
// Status::Stopped; the reader or writer stays usable (a writer can still
// commit what it has written).
enum class Answer : int { Yes = 0, No = 1, Stop = 2 };

class KELVO_API Observer {
 public:
  virtual ~Observer();

  // ---- Writing ---------------------------------------------------------------
  // An entry is being added under `name`; `sourceDirectory` is the directory
  // the file is taken from (the current directory when its path names none;
  // empty for data from memory).
  virtual void AddingStarted(const DosText& name, const DosText& sourceDirectory);
  // The comment of the entry being added, asked only when the add call was
  // given none: true with `comment` (UTF-8, at most 255 characters of code
  // page 866) to give it one. By default it gets none.
  virtual bool AskComment(const DosText& name, std::string& comment);
  // The entry has been written (its sizes and check value are final).
  virtual void EntryWritten(const Entry& entry);
  // A volume size is set and the volume being written cannot take the next
  // file. Yes: the volume is finished (it takes its name, `finished`) and
  // the next one is begun; No: the file goes into this volume all the same,
  // which grows beyond the volume size. The writer's NewCopyName() is the
  // file the finished volume is still written under, should the program
  // test it before it answers (Writer::OpenNewCopy may be called from here).
  virtual Answer VolumeFull(const ArchiveInfo& finished);
  // A further volume has been begun.
  virtual void VolumeStarted(const ArchiveInfo& volume);

  // ---- Reading ---------------------------------------------------------------
  // An entry is being restored or tested.
  virtual void ReadingStarted(const Entry& entry);
  // How it turned out.
  virtual void EntryRead(const Entry& entry, Outcome outcome);
  // A reader that follows a volume set has come to the end of a volume;
  // asked before the next one (`next`) is looked for, so that there is time
  // to put it in place. No ends the walk there.
  virtual Answer NextVolume(const DosText& next);
  // The next volume of a set has been opened by a reader that follows the
  // set. For a writer's Update: the old archive has been opened (volume 0,
  // before its new copy is made), and later each further volume of the old
  // set as NextOld comes to it.
  virtual void VolumeOpened(const ArchiveInfo& volume);

  // ---- Both ------------------------------------------------------------------
  // An entry's data begins to move: `size` bytes of it.
  virtual void ProgressStarted(uint32_t size);
  // The fraction of it done, 0 to 1.
  virtual void Progress(double fraction);

  // ---- Reading, continued ---------------------------------------------------
  // (Last, so that the members above keep their places.)
  // The work on the entry began at `clockMs` (milliseconds since midnight
  // by the host's clock, the clock the kelvo programs time entries by),
  // which may be before ReadingStarted: the time the entry took counts from
  // then. A reader tells it after ReadingStarted and before the progress: the
  // moment its Test or Extract call began. A writer tells it after
  // AddingStarted (or UpdatingStarted) and before the progress: the moment
  // it began on the entry, after any VolumeFull question.
  virtual void WorkBeganAt(uint32_t clockMs);

  // ---- Writing, continued ---------------------------------------------------
  // In place of AddingStarted for an entry that takes the place of an old
  // entry left out of the new copy (AddOptions::replacing), as the kelvo
  // programs' f and u code an entry anew from its newer file and show it as
  // updated. By default it is AddingStarted.
  virtual void UpdatingStarted(const DosText& name, const DosText& sourceDirectory);
};

}  // namespace kelvo::api

#endif  // KELVO_OBSERVER_HPP
