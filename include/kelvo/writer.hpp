// Writing an archive: a new one, or a new copy of an existing one that keeps
// the entries the program chooses, with entries added from files or from
// bytes in memory; plain or self-extracting, in volumes of a given size,
// scrambled under a password, with comments. The bytes written are those
// the kelvo programs write for the same files and choices.
//
// An archive is never changed in place: a writer writes a complete new copy
// under the archive's name with the extension 0xFB "CA" (its new copy), and
// Commit puts it in the old archive's place in one step; until then, and
// whenever the writer is abandoned or fails, the old archive stays as it
// was. While the writer works it holds the archive and its new copy (no run
// of kelvo and no other writer of the process can write them).
//
// Thread safety, names and paths: as for Reader (kelvo/reader.hpp).
#ifndef KELVO_WRITER_HPP
#define KELVO_WRITER_HPP

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kelvo/export.h"
#include "kelvo/observer.hpp"
#include "kelvo/reader.hpp"
#include "kelvo/types.hpp"

namespace kelvo::api {

// The self-extractor written in front of a self-extracting archive: that of
// the English or of the Russian edition of the programs.
enum class StubEdition : int { English = 0, Russian = 1 };

// Coding ahead: worker threads open, read and code the files the program
// has planned (Writer::Plan) ahead of their turn, so that a program that
// adds many files gets them written faster. The archive's bytes, every
// result and everything the observer hears are what the writer gives
// without workers: the observer is called only on the program's thread, and
// in the entry's turn hears the progress the worker made (WorkBeganAt then
// tells when the worker began). A file of the plan is coded ahead only when
// the program adds it in its planned turn, by AddFile or AddFileCp866, with
// the path and stored name it was planned with; adding another file so
// drops what is left of the plan (its files are then coded in their turn).
// AddData leaves the plan as it is. A file coded ahead gets the attributes,
// date and time it had when its worker opened it, which may be before the
// volume question its turn asks (without workers they are taken after).
struct WriteAhead {
  // The threads the program gives the coding (0 or 1: none). From three on,
  // one fewer code files, as the program's thread writes every entry. A
  // large file is coded block by block on up to two fewer, one such file at
  // a time.
  int workers = 0;
};

// A file a program will add, as Writer::Plan takes it: the path and the
// stored name it will give AddFile (or, for PlanCp866, AddFileCp866).
struct PlannedFile {
  std::string path;
  std::optional<std::string> storedName = std::nullopt;
};

struct WriteOptions {
  // Every entry added is scrambled under this password, as the programs'
  // /g scrambles it (letter case does not matter). A password whose key
  // comes out 0 scrambles nothing, as with the programs.
  std::optional<std::string> password = std::nullopt;
  // The key itself, for a program that derives it from a password of its
  // own (KeyOfPassword, or the 16 bits of the kelvo programs' /g word): it
  // takes the place of password, and scrambles as that password would.
  // 0 scrambles nothing.
  std::optional<uint16_t> key = std::nullopt;
  // The archive begins with the self-extractor of `stub`. A self-extracting
  // archive has no password, no key but 0 and no volumes (InvalidArgument).
  bool selfExtracting = false;
  StubEdition stub = StubEdition::English;
  // Cut the archive into volumes of about this many bytes, between entries:
  // a file whose size plus 1000 does not fit the room left in the volume
  // starts the next one (Observer::VolumeFull). Entries kept from the old
  // archive always go into the first volume. The largest size, 2147483647,
  // is never used up (the kelvo programs' value for no volumes).
  std::optional<int32_t> volumeSize = std::nullopt;
  // Update only: the old archive must be there. It is then opened before
  // anything else is asked of the disk, as the kelvo programs' delete opens
  // it, and its failures are Update's: NotFound when it is missing (or is a
  // directory), NotAnArchive, InUse... (and NamedAsNewCopy for an archive
  // found under the name of its own new copy). Without it, an archive that
  // is not there is one without entries.
  bool oldMustExist = false;
  // Worker threads that code planned files ahead of their turn.
  WriteAhead ahead = {};
};

struct AddOptions {
  // The name the entry is stored under (UTF-8, "/" or "\" between
  // directories; code page 866 for AddFileCp866, which keeps it as given).
  // AddFile without it stores the path as given, without a drive and
  // without leading separators. Names are stored upper-cased, as the
  // programs store them; a name that extraction would refuse to restore
  // (empty, "..", a drive, a control character) is InvalidArgument.
  std::optional<std::string> storedName = std::nullopt;
  // The entry's comment (UTF-8, at most 255 characters of code page 866).
  // Without it the observer is asked (Observer::AskComment).
  std::optional<std::string> comment = std::nullopt;
  // AddData only: the attributes and the date and time the entry gets
  // (packed, PackDosTime; without it, now). AddFile takes the file's own.
  uint16_t attributes = attribute::Archive;
  std::optional<uint32_t> dosTime = std::nullopt;
  // The entry takes the place of an old entry NextOld gave and that was not
  // kept (a file newer than its entry, coded anew): the observer hears of it
  // by UpdatingStarted instead of AddingStarted, and with volumes it goes
  // into the volume being written, as the old entries kept around it do,
  // never beginning the next one (it takes its room from the volume all
  // the same). Nothing else changes.
  bool replacing = false;
};

// What Commit did with the new archive.
enum class Fate : int {
  Replaced = 0,        // it took the archive's place (or its name)
  KeptApart = 1,       // it could not: both stay, the new one under keptAs
  Removed = 2,         // it held no entry and was removed; the old stays
  RemovedWithOld = 3,  // it held no entry because every entry of the old
                       // archive was left out: both were removed
};

// What became of one volume of the new archive (the new archive itself
// when it has no volumes).
struct VolumeFate {
  DosText name = {};  // the name it was written for
  // Replaced: it has that name. KeptApart: it could not take it and was
  // left under keptAs. That is the name every volume of the set is written
  // under until it is finished, so only the last volume can be kept apart
  // in a committed set: a full volume that cannot take its name ends the
  // set, the call that was to start the next volume failing with
  // WriteFailed (and Commit with it); the volume stays under NewCopyName().
  // The last volume may also be Removed or RemovedWithOld, as Commit's
  // fate.
  Fate fate = Fate::Replaced;
  DosText keptAs = {};
};

struct CommitInfo {
  Fate fate = Fate::Replaced;
  DosText keptAs = {};  // KeptApart: the name the new archive was kept under
  // Every volume written, in order: volumes[n] is the volume whose entries
  // have Entry::volume n (as EntryWritten tells it). A program that deletes
  // the files it added deletes only those of volumes that were Replaced.
  std::vector<VolumeFate> volumes = {};
  // With volumes: the further volumes of an older set under the next volume
  // names (Kelvo archives, up to the first name that holds none) that the
  // commit removed, in order, since a walk over the new set would have taken
  // them for its own. Only a set whose every volume took its name removes
  // them.
  std::vector<DosText> oldVolumesRemoved = {};
};

class KELVO_API Writer {
 public:
  Writer();
  // Abandons what was not committed.
  ~Writer();
  Writer(Writer&&) noexcept;
  Writer& operator=(Writer&&) noexcept;
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  // The observer that hears of the writer's work and answers its questions
  // (nullptr: none); it must outlive the calls that use it.
  void SetObserver(Observer* observer);

  // Begins a new archive that will replace whatever archive is at `path`
  // (abandoning what this writer had begun). InUse, NamedAsNewCopy,
  // WriteFailed, InvalidArgument.
  Status Create(std::string_view path, const WriteOptions& options = {});
  // Begins a new copy of the archive at `path`, whose entries the program
  // then goes through with NextOld, keeping each or not; an archive that
  // does not exist has no entries (but see WriteOptions::oldMustExist). A self-extracting archive stays one. The
  // old archive must be one the user may change (NotFound otherwise), and
  // the errors of Reader::Open and Create.
  Status Update(std::string_view path, const WriteOptions& options = {});
  // Create and Update for a path already in code page 866 (as the kelvo
  // programs keep theirs, and as DosText::bytes holds names): taken byte for
  // byte, with no conversion and no change of separator; the archive and
  // its new copy keep the name as given. InvalidArgument for an empty path,
  // one longer than 255 bytes, or one holding a zero byte.
  Status CreateCp866(std::string_view path, const WriteOptions& options = {});
  Status UpdateCp866(std::string_view path, const WriteOptions& options = {});

  // The next entry of the old archive (with volumes, then of the further
  // volumes of its set): Ok or End. It is left out of the new archive unless
  // KeepOld is called before the next NextOld; entries added meanwhile come
  // after the entries already kept.
  Status NextOld(Entry& entry);
  // Copies the entry NextOld gave into the new archive, byte for byte.
  Status KeepOld();
  // Walks the old entries again: the next NextOld gives the old archive's
  // first entry (and then those of the further volumes of its set, each told
  // again by Observer::VolumeOpened; the old archive itself is not). Entries
  // kept already stay in the new archive, and one kept again is copied
  // again. Ok also where there is no old archive (NextOld then gives End);
  // InvalidArgument when nothing is begun or once a further volume has
  // begun (the first volume has then taken the old archive's place), or the
  // writer's failure.
  Status RewindOld();

  // Adds the disk file `path` (its contents, attributes, date and time).
  Status AddFile(std::string_view path, const AddOptions& options = {});
  // AddFile for a path already in code page 866 (as the kelvo programs keep
  // theirs), taken byte for byte as CreateCp866 takes one, and with
  // options.storedName, when given, in code page 866 too: stored as given,
  // with no conversion, no change of separator and no change of letter case
  // (a name taken from an old entry, NextOld's Entry::name.bytes, stays that
  // entry's name). Without it, the path without its drive and leading
  // separators, upper-cased, as AddFile stores it. InvalidArgument for a path
  // or stored name that is empty, longer than 255 bytes or holds a zero
  // byte, and for a stored name extraction would refuse (as AddFile's);
  // otherwise AddFile's errors.
  Status AddFileCp866(std::string_view path, const AddOptions& options = {});
  // With coding ahead (WriteOptions::ahead): the files the program will add
  // next, in order, after those planned before; their coding begins on the
  // workers at once. Without workers nothing is planned. InvalidArgument
  // for a path or stored name AddFile (AddFileCp866) would refuse, with
  // nothing of the list planned from it on; InvalidArgument also when
  // nothing is begun. A new Create or Update, Commit and Abandon drop the
  // plan.
  Status Plan(const std::vector<PlannedFile>& files);
  Status PlanCp866(const std::vector<PlannedFile>& files);
  // Adds `size` bytes from memory under options.storedName (required).
  Status AddData(const void* data, size_t size, const AddOptions& options);

  // Puts the new archive in place of the old one (with volumes, the last
  // volume; and removes what remains of an older set under the next
  // volume names), and gives the archive up. An archive that holds no entry
  // is not kept (Fate). Afterwards the writer holds nothing.
  Status Commit(CommitInfo* info = nullptr);
  // Removes the new archive (the volume being written; volumes already
  // finished keep their names) and gives the archive up.
  void Abandon();

  // Opens `reader` on the new copy as it stands (the volume being written:
  // its entries have Entry::volume 0 there), to test or read what was
  // written before it is committed; Observer::VolumeFull may call it for
  // the volume that is full. Options as for Reader::Open, but the volumes
  // are never followed, and without a password or key the writer's own key
  // is used (entries kept from the old archive keep theirs). What is added
  // after the call may or may not be seen: close the reader before the
  // writer goes on or commits. InvalidArgument when nothing is begun (the
  // reader is then closed), the writer's failure, or the statuses of
  // Reader::Open.
  Status OpenNewCopy(Reader& reader, const ReadOptions& options = {}) const;

  // The archive (the volume) being written, and the file it is written
  // under until it is committed.
  const ArchiveInfo& Archive() const;
  DosText NewCopyName() const;
  // The volumes finished so far, in order, as CommitInfo::volumes will tell
  // them: each took its name, or (the last of them) could not and was kept
  // apart, which is why the call that was to start the next volume failed
  // with WriteFailed. Empty before the first volume is finished, and once
  // the writer was committed or abandoned (the volumes are then told by
  // Commit). The reference stays valid until the next call that writes.
  const std::vector<VolumeFate>& FinishedVolumes() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kelvo::api

#endif  // KELVO_WRITER_HPP
