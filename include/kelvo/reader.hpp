// Reading an archive: opening it (a file, or bytes in memory), walking its
// entries, following a volume set, and testing or restoring each entry to
// memory, to a sink of the program's, or to a file.
//
// Thread safety: a Reader is used by one thread at a time; any number of
// Readers (and Writers) may work at once on as many threads, on the same
// archive or on others. No call prints, reads the terminal or ends the
// process; none throws.
//
// Names and paths: paths given to the library are UTF-8 and name files
// through the kelvo programs' own view of the disk: "/" or "\" between
// directories, every existing part found in any letter case (the exact
// spelling first), and no character that code page 866 cannot write
// (InvalidArgument).
#ifndef KELVO_READER_HPP
#define KELVO_READER_HPP

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kelvo/export.h"
#include "kelvo/observer.hpp"
#include "kelvo/types.hpp"

namespace kelvo::api {

class FileSink;
class ScratchMaker;

// What a worker thread may do with an entry read ahead of its turn (see
// ReadAhead::prospect): restore or test it now; only once the program has
// made directories (Reader::DirectoriesMade), as the entry's own directory
// is still missing; or nothing, leaving it to its turn.
enum class Prospect : uint8_t { Now, AfterDirectories, InItsTurn };

// Reading ahead: worker threads test or restore the entries after the one
// in its turn, each as the reader would in its turn, so that a program that
// takes every entry in archive order gets them faster. Every result, every
// byte restored and everything the observer hears is what the reader gives
// without workers: the observer is called only on the program's thread,
// and in the entry's turn hears the progress the worker made (WorkBeganAt
// then tells when the worker began). Only for an archive opened from a
// file; OpenMemory reads without workers.
struct ReadAhead {
  // The threads the program gives the reading (0: none, the entries are
  // taken only in their turn). Testing puts as many workers to it;
  // extracting at most four, as the files they make take turns at their
  // directory's locks. A large Densed entry that holds most of what is left
  // of the archive is decoded block by block in its turn, on up to six.
  int workers = 0;
  enum class Mode : uint8_t { Test, Extract } mode = Mode::Test;
  // Asked on a worker, for each entry read ahead: whether to take it before
  // its turn. Must be safe to call from any thread. Without it every entry
  // is taken Now.
  std::function<Prospect(const Entry&)> prospect;
  // Extract mode: makes the file each entry taken ahead goes to (on a
  // worker), and in its turn the one of an entry that was not (on the
  // program's thread).
  ScratchMaker* scratch = nullptr;
};

struct ReadOptions {
  // The password scrambled entries are read under, as given to the
  // programs' /g (letter case does not matter). Without one, scrambled
  // entries are Garbled. The entries of a self-extracting archive are never
  // unscrambled.
  std::optional<std::string> password = std::nullopt;
  // The key itself, for a program that derives it from a password of its
  // own (KeyOfPassword, or the 16 bits of the kelvo programs' /g word): it
  // takes the place of password. 0 reads as no key at all (scrambled
  // entries are Garbled). Behind a self-extractor it is not used either.
  std::optional<uint16_t> key = std::nullopt;
  // At the end of the archive, go on with the further volumes of its set
  // (FOO.KLV, FOO.01A, FOO.02A ... FOO.99A, FOO.100 ...), each asked for
  // first (Observer::NextVolume), up to the first one missing. Only for an
  // archive opened from a file.
  bool followVolumes = false;
  // Open the archive file as one the program reads before it rewrites it
  // (a Writer's Update of it follows, as the kelvo programs' extraction with
  // /d rewrites the archive without the entries it restored): it must be a
  // file the user may change (NotFound otherwise), and instead of a shared
  // lock it is held as a writer holds it, so that no other run of kelvo
  // reads or writes it meanwhile (InUse when one holds it now). A Writer of
  // this process may begin its Update while the reader has it open, and
  // then keeps it held when the reader closes; otherwise closing gives it
  // up. Only the first archive of a set is held so; not for OpenMemory.
  bool heldForRewrite = false;
  // Worker threads that test or restore entries ahead of their turn.
  ReadAhead ahead = {};
};

// Where restored bytes go when a program takes them piece by piece.
class KELVO_API Sink {
 public:
  virtual ~Sink();
  // Takes the next `size` bytes; false makes the restore end with
  // WriteFailed (or DiskFull, as Full says).
  virtual bool Write(const uint8_t* data, size_t size) = 0;
  // Asked after a Write that returned false: whether it failed because
  // what takes the bytes is full (a sink that writes a disk file, say), so
  // that the restore ends with DiskFull rather than WriteFailed. By default
  // false. Called on the thread that called Write.
  virtual bool Full() const;
};

// A sink that is a file of the program's, made for one entry ahead of its
// turn (or in it) and settled by the program once the entry's result is
// known.
class KELVO_API FileSink : public Sink {
 public:
  // Called on the worker that restored the entry, when it came out whole:
  // the file may take the entry's date, time and attributes there.
  virtual void Stamp(uint32_t dosTime, uint8_t attributes) = 0;
  // Called on the program's thread when what was restored ahead is not to
  // be used after all (the entry is not wanted, or is restored again in its
  // turn): the file goes.
  virtual void Discard() = 0;
};

// Makes the file an entry is restored into when reading ahead.
class KELVO_API ScratchMaker {
 public:
  virtual ~ScratchMaker();
  // On a worker, ahead of the entry's turn: nullptr leaves the entry to its
  // turn. In its turn, on the program's thread: nullptr ends the restore
  // with WriteFailed. Must be safe to call from several threads at once.
  virtual std::unique_ptr<FileSink> Make(const Entry& entry) = 0;
};

// How restoring or testing one entry ended: status Ok with the entry's
// outcome, or a failure of the call (the outcome is then not meaningful).
struct EntryResult {
  Status status = Status::Ok;
  Outcome outcome = Outcome::Good;
  // With status Ok: the check value computed from the restored bytes
  // equals the entry's own. True for a Good entry; false for CheckFailed,
  // Garbled, UnknownMethod and UnsafeName; either for a Damaged one (not
  // scrambled), as far as its bytes could be restored (the kelvo programs
  // name both in their verdict).
  bool checkAgrees = true;
  // With status Ok and outcome Damaged or Garbled: a block of Densed data
  // begins with a code-length code that matches no symbol. The entry is
  // damaged like any other and the reader goes on; the kelvo programs end
  // their run at such an entry instead.
  bool badCodeLengthCode = false;
  // Ok and Good: the entry is whole.
  bool good() const { return status == Status::Ok && outcome == Outcome::Good; }
};

struct ExtractOptions {
  // A file that exists under the target's name is replaced (read-only ones
  // too); without it the call ends with Exists and changes nothing.
  bool replaceExisting = false;
  // The missing directories of the target are made (below the directory
  // given to ExtractUnder never through a symbolic link); without it a
  // missing directory ends the call with WriteFailed.
  bool makeDirectories = true;
};

class KELVO_API Reader {
 public:
  Reader();
  ~Reader();
  Reader(Reader&&) noexcept;
  Reader& operator=(Reader&&) noexcept;
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  // Opens the archive file `path` (closing what was open) and reads its
  // header, behind a self-extractor stub when there is one. While it is open
  // no run of kelvo can replace it (it is held with a shared lock). NotFound,
  // NotAnArchive, NewerVersion, ReadFailed, InUse (a run that writes it
  // holds it), InvalidArgument.
  Status Open(std::string_view path, const ReadOptions& options = {});
  // The same for a path already in code page 866, as DosText::bytes holds
  // the names of an archive (and as the kelvo programs keep their own): the
  // bytes go to the disk as they are, with no conversion and no change of
  // separator, and Archive().name holds them unchanged. InvalidArgument for
  // an empty path, one longer than 255 bytes, or one holding a zero byte;
  // otherwise the statuses of Open.
  Status OpenCp866(std::string_view path, const ReadOptions& options = {});
  // The same for an archive held in memory: the `size` bytes at `data`,
  // which are not copied and must stay as they are while the reader is open.
  Status OpenMemory(const void* data, size_t size, const ReadOptions& options = {});
  void Close();
  bool IsOpen() const;
  // The archive (the volume) open now.
  const ArchiveInfo& Archive() const;
  // The observer that hears of the reader's work (nullptr: none); it must
  // outlive the calls that use it.
  void SetObserver(Observer* observer);

  // The next entry: Ok, End after the last one (of the last volume, when
  // following a set), or DamagedArchive, ReadFailed, Stopped, Canceled...
  // after which the walk cannot go on. The entries come in archive order;
  // any of them can be restored afterwards, in any order, while the reader
  // is open.
  Status Next(Entry& entry);

  // Tests an entry this reader found: decodes it and compares its check
  // value, writing nothing.
  //
  // Test and the Extract calls find the entry by its volume and header
  // position. The entry Next gave last is decoded from what Next read,
  // without its header being read again; any other is found again in its
  // volume (opened anew for one that is not open now) and its header read
  // there, which must still name it (InvalidArgument otherwise, as for an
  // entry of another reader). What an entry leaves in the reader's decoding
  // buffers stays there for the next entry it tests or restores, also after
  // it has opened another archive: only an entry whose data reaches back
  // before its own start sees it (no kelvo program writes one), and it then
  // comes out as the kelvo programs restore it from the archives of one run
  // taken in turn. The observer hears ReadingStarted, then
  // WorkBeganAt with the moment the call began, then the progress and
  // EntryRead.
  EntryResult Test(const Entry& entry);
  // Restores an entry into `data` (replacing what it held). Whatever the
  // outcome, `data` holds what could be restored.
  EntryResult Extract(const Entry& entry, std::vector<uint8_t>& data);
  // Restores an entry into `sink`, piece by piece.
  EntryResult Extract(const Entry& entry, Sink& sink);
  // Restores an entry into the file `path`, which gets the entry's date,
  // time and attributes. The bytes go to a new file beside it first, which
  // takes the name only once they are all there: a Good entry always, a
  // CheckFailed one only where no file of that name exists (a whole file is
  // never replaced by bytes that failed their check), any other never.
  EntryResult ExtractToFile(const Entry& entry, std::string_view path,
                            const ExtractOptions& options = {});
  // With reading ahead in Extract mode: restores an entry into the file
  // the ScratchMaker made for it, ahead of its turn or now, and hands that
  // file to the program in `out` (nullptr when none was made: an entry
  // without data to restore in a file, or a failure of the call). The
  // program settles it. Any other entry is restored as Extract into a sink
  // made by the ScratchMaker now (WriteFailed when there is none). Without
  // workers this is the same call in every entry's turn, so that a program
  // has one loop whether it reads ahead or not.
  EntryResult Extract(const Entry& entry, std::unique_ptr<FileSink>& out);
  // With reading ahead: whether the worker of the entry Next gave last has
  // already made its file (its prospect said Now and the ScratchMaker gave
  // one).
  bool LookedAhead(const Entry& entry);
  // With reading ahead: the program has made directories, so that entries
  // whose prospect said AfterDirectories are asked again.
  void DirectoriesMade();

  // The same under the entry's own name below `directory`. An entry whose
  // name would lead out of it is not restored (UnsafeName).
  EntryResult ExtractUnder(const Entry& entry, std::string_view directory,
                           const ExtractOptions& options = {});

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kelvo::api

#endif  // KELVO_READER_HPP
