// The host layer: the DOS services the programs call, built on POSIX.
//
// Every text that crosses this interface is code page 866, one byte a
// character. Names use "\" (or "/") between directories; "C:" is the host's
// root and the only drive. Lookups of existing names are case-insensitive
// (exact spelling preferred); new files get the name given. "CON" opens the
// console, "NUL" the null device. Failures are reported by the return value;
// the callers raise their own RunError. Reads, writes, directory searches and
// key waits end the run with RunError 255 when a break signal has arrived.
#pragma once
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <tuple>

namespace kelvo::dos {

// ---- Attribute bits of the directory entry --------------------------------
constexpr uint8_t AttrReadOnly = 0x01;
constexpr uint8_t AttrHidden = 0x02;
constexpr uint8_t AttrSystem = 0x04;
constexpr uint8_t AttrVolume = 0x08;
constexpr uint8_t AttrDirectory = 0x10;
constexpr uint8_t AttrArchive = 0x20;

// ---- File services ---------------------------------------------------------
using Handle = int;
constexpr Handle NoHandle = -1;

// Regular files only (or CON and NUL). As on DOS, a read-only file (0x01)
// cannot be opened for writing, truncated or deleted. Each handle is used by
// one thread at a time; different handles (and the views of one, OpenView)
// may be used from different threads at once.
Handle OpenRead(std::string_view name);       // existing file, read only
Handle OpenReadWrite(std::string_view name);  // existing file, read and write
Handle Create(std::string_view name);         // create or truncate, read and write
// Bytes read (0 at end of file), or -1 on an error.
long Read(Handle h, void* buffer, size_t n);
// A second handle on the regular file h is open on, for reading only, with
// a position of its own (starting at h's) and what it reads ahead its own:
// the file h is open on, whatever its name has become. Reading it never
// moves h; another thread may read it while h's thread goes on with h.
// NoHandle when h is not a regular file. Closed with Close.
Handle OpenView(Handle h);
// Bytes written; fewer than n when the disk is full; -1 on another error.
long Write(Handle h, const void* buffer, size_t n);
bool Seek(Handle h, int64_t position);  // absolute position
int64_t Position(Handle h);             // -1 on an error
int64_t Size(Handle h);                 // -1 on an error
bool Close(Handle h);
bool Delete(std::string_view name);
// Renames, also into another directory; copies and deletes across file
// systems. Fails when `to` exists.
bool Rename(std::string_view from, std::string_view to);
// Renames `from` over `to` in one step, replacing `to` when it exists (a
// file of the same name in any case is the one replaced). Both names are in
// one directory; fails when either is a device or a directory.
bool Replace(std::string_view from, std::string_view to);
// Replace when an entry called `to` exists, else Rename: each name looked
// up once.
bool RenameOrReplace(std::string_view from, std::string_view to);
// Makes the directory `name` where every directory part of the name is a
// directory itself, never a symbolic link to one (each part is opened
// without following a link), so a link in a tree cannot lead a new
// directory out of it. Fails when an entry of that name exists in any case.
bool MakeDir(std::string_view name);
// Whether a directory part of `name` (every component but the last, from
// the current directory, or from the root for "\..." and "C:\...") is a
// symbolic link. Parts after one that does not exist are not looked at.
bool LinkOnPath(std::string_view name);
// How the directory parts of `name` are, looked at as LinkOnPath looks at
// them: every one a directory (Reached), one missing (Missing: those after
// it are not looked at), one a symbolic link (Linked), or one neither
// (Other: a file, or one that cannot be looked at). LinkOnPath is Linked.
enum class NameDirectories : uint8_t { Reached, Missing, Linked, Other };
NameDirectories LookAtDirectories(std::string_view name);
// Creates a new file, read and write, for this run alone in the directory of
// `target`, reached as MakeDir reaches it (no part of it a link): named
// `stem`, "-", a unique part and `ext`, never over an existing file nor
// through a link at its place (O_CREAT|O_EXCL|O_NOFOLLOW; a name that is
// taken gives way to another). `name` gets its name: the directory part of
// `target` and the new file's. NoHandle when the directory cannot be reached
// so or the file cannot be made.
Handle CreateBeside(std::string_view target, std::string_view stem, std::string_view ext,
                    std::string& name);
// LinkOnPath, MakeDir and CreateBeside for a name below the directory
// `base` (a program name, reached as any name is, links and all; not empty):
// only the directory parts of `name`, which must be relative, are reached
// without following a link. CreateBesideBelow's `name` is `base`, a
// backslash, the directory part of `target` and the new file's name.
bool LinkOnPathBelow(std::string_view base, std::string_view name);
bool MakeDirBelow(std::string_view base, std::string_view name);
Handle CreateBesideBelow(std::string_view base, std::string_view target, std::string_view stem,
                         std::string_view ext, std::string& name);
// Closes h and deletes the file `name` when that is still the file h was
// open on: a file that has taken the name since is left alone.
bool CloseAndDelete(Handle h, std::string_view name);
bool GetAttributes(std::string_view name, uint8_t& attributes);
bool SetAttributes(std::string_view name, uint8_t attributes);
// SetAttributes of the regular file h is open on.
bool SetOpenAttributes(Handle h, uint8_t attributes);
// The DOS packed date/time (date in the high word) of an open file.
bool GetFileTime(Handle h, uint32_t& packed);
bool SetFileTime(Handle h, uint32_t packed);
// Makes an open file runnable as a program: read and execute permission for
// everyone the user's umask allows, as a DOS program file can be run by
// whoever can read it. Used for self-extracting archives.
bool MakeRunnable(Handle h);

// ---- File identity ---------------------------------------------------------
// What makes a file the one file it is on the host, whatever name, spelling
// or link reaches it: two names reach the same file exactly when their
// identities are equal.
struct FileId {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const FileId&) const = default;
};
// The identity of the existing entry that `name` reaches (links followed);
// false when there is none (or `name` is a device).
bool IdentifyFile(std::string_view name, FileId& id);

// ---- Runs that share files ---------------------------------------------------
// Two runs that work on one archive at the same time are kept apart by locks
// (flock) on its files, taken without waiting. A run that writes an archive
// holds an exclusive lock on it and on its new copy until ReleaseLocks; a run
// that reads one holds a shared lock on the handle it reads it through. A
// lock taken on the file a name names is checked afterwards to be on the
// file the name still names (a commit renames a new file over the name), and
// taken again on that one when it is not. Where the file system has no
// locks, the run goes on unguarded. Safe to use from several threads.
enum class LockResult {
  Locked,       // the run holds the lock (or held it already)
  Missing,      // no regular file of that name
  Busy,         // another run holds a lock that excludes this one
  Unsupported,  // the file system has no locks
  Failed,       // the file cannot be made (a link or a directory at its place...)
};
// An exclusive lock, held until ReleaseLocks, on the regular file that
// `name` names (a link to one is followed).
LockResult LockForRun(std::string_view name);
// Creates the new file `name` for this run alone, read and write, with an
// exclusive lock held until ReleaseLocks: never over an existing file and
// never through a link at its place (O_CREAT|O_EXCL|O_NOFOLLOW). A regular
// file of that name that no run holds a lock on is the leftover of a run
// that was killed: it is removed, once checked to be the very file found
// unlocked, and the name is tried again. A file this run made under the name
// before is opened again, emptied. Where the file system has no locks, the
// file is made under a name of its own instead (`name` with "-" and a unique
// part before its extension), `name` is changed to it, and the result is
// Unsupported. NoHandle with Busy (another run holds the name) or Failed (a
// link, a directory or a file this run holds as another file at its place,
// or no permission).
Handle CreateOwnNew(std::string& name, LockResult& result);
// Opens the existing file `name` for reading only, with a shared lock held
// while the handle is open. NoHandle with Missing (where OpenRead fails) or
// Busy (a run that writes it holds its lock).
Handle OpenReadShared(std::string_view name, LockResult& result);
// Whether the file `name` names is one this run holds until ReleaseLocks
// (locked, or claimed where the file system has no locks).
bool HoldsFile(std::string_view name);
// Deletes `name` when it is a file this run made with CreateOwnNew; any
// other file is left alone.
bool DeleteOwnNew(std::string_view name);
// Gives up every lock and claim of the run (at its end).
void ReleaseLocks();
// Gives up the lock or claim the run holds on the one file `id` (see
// IdentifyFile) before the end of the run, for a program that writes one
// archive after another; every other file it holds stays held.
void ReleaseLock(const FileId& id);
// Several writers in one process: the locks above keep runs apart, but not
// two writers of one run, which hold the same locks. A writer claims the
// names it writes (the archive and its new copy) first: ClaimName is false
// while another writer of the process has claimed the same name (the same
// full path, in any case). UnclaimName gives the name up again.
bool ClaimName(std::string_view name);
void UnclaimName(std::string_view name);
// For tests: while on, every file system is taken to have no locks.
void PretendNoLocks(bool on);

// ---- Directory search ------------------------------------------------------
// One directory, DOS wildcards, attribute mask as in DOS: plain files always,
// hidden/system/directory entries only with their bit in the mask. A pattern
// without wildcards finds that one entry. "." and ".." are found in every
// directory but the root.
//
// Names are shown as a DOS drive shows them, in upper case. Host names that
// differ only in case are one DOS name: the search finds the host entry that
// every file service reaches by that name (the one spelt as the name, else
// the first in byte order). A host name holding "\" has no DOS name (the
// program could not name it back) and is never found.
//
// What the search is for decides what it leaves out and who hears of it. A
// lookup finds every entry the mask allows, of any size, and tells nobody
// of the twins and names it cannot show. The selection of files to add also
// leaves out regular files of 2 GiB or more (the archive's sizes are 32-bit
// signed) and hands every entry it leaves out (too large, a twin of the one
// found, a name holding "\") to the listener it is given, once however many
// of the listener's searches meet it; the selection's search for
// subdirectories to enter hands over only the directories it leaves out.
enum class SearchFor : uint8_t { Lookup, SelectingFiles, SelectingDirectories };
struct SearchRec {
  std::string name;  // CP866, upper case (characters the code page lacks "?")
  uint8_t attributes = 0;
  uint32_t fileTime = 0;  // DOS packed date/time
  int64_t size = 0;
  FileId id;              // the host identity of the entry found
  void* state = nullptr;  // owned by the search
  SearchRec() = default;
  SearchRec(const SearchRec&) = delete;
  SearchRec& operator=(const SearchRec&) = delete;
  ~SearchRec();
};
// Who hears of the entries the selection's searches leave out, and what it
// has been told: each entry once, however many of the searches it is given
// to meet it. Every name is the pattern's directory part followed by the
// entry's name.
class LeftOutListener {
 public:
  // A regular file of 2 GiB or more.
  virtual void TooLarge(std::string_view name) = 0;
  // A host entry left out because `kept`, of the same DOS name, is found
  // instead; both in the host's spelling.
  virtual void CaseTwin(std::string_view leftOut, std::string_view kept) = 0;
  // A host entry whose name holds a "\", in the host's spelling.
  virtual void BackslashName(std::string_view name) = 0;

  // The entries told of so far, kept by the searches: files too large by
  // their names, twins and backslash names by their directory's identity
  // and their host name.
  struct Told {
    std::set<std::string> tooLarge;
    std::set<std::tuple<uint64_t, uint64_t, std::string>> twins;
    std::set<std::tuple<uint64_t, uint64_t, std::string>> backslashNames;
  };
  Told told;

 protected:
  ~LeftOutListener() = default;
};
// The first entry found; a search for a selection tells `listener` (when it
// is not nullptr) of the entries it leaves out.
bool FindFirst(std::string_view pattern, uint8_t mask, SearchRec& found,
               SearchFor purpose = SearchFor::Lookup, LeftOutListener* listener = nullptr);
bool FindNext(SearchRec& found);
// Whether another host entry in the directory of `name` has the DOS name of
// the entry that `name` reaches; `twin` is then the directory part of `name`
// and the host's spelling of the first such entry. Deleting the entry would
// give the twin its name.
bool CaseTwinOf(std::string_view name, std::string& twin);

// "C:" plus the absolute path with "\" separators, "." and ".." resolved,
// upper-cased, as DOS file name expansion gives it. A trailing "\" stays.
std::string FullPath(std::string_view path);
// The current directory, "C:\..." upper-cased ("C:\" at the root).
std::string CurrentDir();

// ---- Clock ------------------------------------------------------------------
struct TimeOfDay {
  uint8_t hours, minutes, seconds, hundredths;
};
struct Date {
  uint16_t year;
  uint8_t month, day, dayOfWeek;  // dayOfWeek 0 = Sunday
};
TimeOfDay GetTime();
Date GetDate();
// The DOS packed date/time (date in the high word) of this moment, both
// halves from one reading of the clock, so that a moment read at midnight
// never pairs one day's time with the next day's date.
uint32_t PackedNow();
// Local time <-> DOS packed date/time, clamped to 1980-01-01 .. 2107-12-31.
uint32_t PackTime(int64_t unixSeconds);
int64_t UnpackTime(uint32_t packed);

// ---- Program ------------------------------------------------------------------
// Keeps argv; must be called first by every main.
void SetCommandLine(int argc, char** argv);
// The command-line words in CP866; in words not starting with "/" or "-",
// "/" is turned into "\".
int WordCount();
std::string Word(int i);  // 0-based
// The program's own file, as a name the file services accept.
std::string ProgramPath();

// ---- Console ----------------------------------------------------------------
// Standard output, buffered; CP866 converted to UTF-8. "\n" ends a line.
void WriteOut(std::string_view text);
void FlushOut();
// The console device CON (/dev/tty, else standard error), unbuffered.
void WriteConsole(std::string_view text);
// The console is a terminal someone looks at (not standard error redirected):
// only there are displays drawn over each other.
bool ConsoleIsTerminal();
// One key: /dev/tty raw, no echo; CP866 code; 0 for function/cursor keys;
// 0x1B for Esc. With no terminal, one character of standard input; at end
// of input 0x1B.
uint8_t ReadKey();
// One line of standard input without its end (a CR before LF dropped); empty
// at end of input.
std::string ReadLine();

// ---- Ending and break ---------------------------------------------------------
// Installs the handlers of SIGINT, SIGTERM and SIGHUP (they note the break).
void InstallBreakHandlers();
// RunError 255 when a break has been noted and breaks are enabled; on a
// worker thread (MarkWorkerThread) nothing: only the run's own thread ends
// the run. Safe to call from several threads.
void CheckBreak();
// Whether a break has been noted (whoever has ended the run for it since):
// a worker thread stops its work when it sees one.
bool BreakPending();
// Marks the calling thread as a worker of the run for the rest of its life.
void MarkWorkerThread();
// The exit handler turns break checks off so nothing interrupts it.
void DisableBreak();
// Forgets a noted break and turns the checks back on (for tests).
void EnableBreak();
// Puts the terminal back as it was before the first key read.
void RestoreTerminal();

// ---- Threads of work ----------------------------------------------------------
// The most worker threads a run starts.
constexpr int MaxWorkThreads = 64;
// How many threads the run's work may use: the value of the environment
// variable KELVO_THREADS when it is a whole number from 1 to MaxWorkThreads,
// otherwise the number of cores this process may run on (its affinity mask,
// so that `taskset` is honoured), at most MaxWorkThreads and at least 1.
int WorkThreads();

// ---- Processor --------------------------------------------------------------
// The FLAGS test of the processor check: true on an 80286 or later (always
// true where the host is not x86).
bool ProcessorIs286OrLater();

// ---- Memory -------------------------------------------------------------------
// n bytes aligned to 16 bytes, zero-filled; RunError OutOfMemory when out
// of memory.
uint8_t* AllocAligned(size_t n);
void FreeAligned(uint8_t* p);
// Whether a block starts on a paragraph (16-byte) boundary, as the codec's
// buffers must.
inline bool OnParagraph(const void* p) { return reinterpret_cast<uintptr_t>(p) % 16 == 0; }

}  // namespace kelvo::dos
