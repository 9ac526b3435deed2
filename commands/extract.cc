// The e, x, t and c commands for one archive: which entries are restored
// (the patterns, /n and /f against the disk file, the overwrite and
// create-directory questions), the count line, and /d moving the extracted
// entries out of the archive. The archive is read through the library's
// reader, which with more threads at work tests or restores the entries
// ahead of their turn on worker threads; the add family's test of the new
// archive it writes reads it through the archive layer.
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "archive/archive_header.h"
#include "archive/entry_header.h"
#include "archive/entry_reader.h"
#include "archive/safe_name.h"
#include "commands/archive_io.h"
#include "commands/archive_open.h"
#include "commands/commands.h"
#include "commands/entry_display.h"
#include "commands/entry_questions.h"
#include "commands/library_results.h"
#include "commands/opened_archive.h"
#include "commands/parallel/parallel_extract.h"
#include "commands/rebuild.h"
#include "commands/restored_file.h"
#include "editions/commands_texts.h"
#include "kelvo/reader.hpp"
#include "platform/dos.h"
#include "select/decimal.h"
#include "select/disk_tests.h"
#include "select/names.h"
#include "select/selection.h"

namespace kelvo {
namespace {

// Asks about the entry; false (after the "Skiped " line) when the answer is
// No.
bool Confirm(RunContext& run, const ShortString& subject, const char* question,
             const ShortString& entryName) {
  return ConfirmEntry(run.questions, subject, question, CommandsText.skipped, entryName,
                      run.options.alwaysYes);
}

// Whether an entry that matches the patterns is to be restored, as /n, /f and
// the overwrite question decide when the disk file exists.
bool WantedAgainstDisk(RunContext& run, const ShortString& name, uint32_t fileTime) {
  const Options& o = run.options;
  uint32_t diskTime = 0;
  if (!FileExists(name, diskTime)) return !(o.freshen && !o.newOnly);
  bool selected = true;
  if (o.newOnly) selected = false;
  if (o.freshen) selected = static_cast<int32_t>(diskTime) < static_cast<int32_t>(fileTime);
  if (!o.newOnly && !o.freshen) selected = Confirm(run, name, CommandsText.fileExists, name);
  return selected;
}

// Whether the entry `name` (of the date and time fileTime) is restored or
// tested in its turn: the patterns, then, where questions are asked, /n, /f
// and the overwrite question against the disk file and the question for a
// missing directory; the directory is made for an entry chosen. stillSafe:
// whether the name was found safe (IsSafeTarget) after the last question
// or directory, for the reading ahead; the entry's restore looks again.
bool Chosen(RunContext& run, const ShortString& name, uint32_t fileTime,
            const std::function<bool()>& lookedAhead, const std::function<void()>& directoriesMade,
            bool& stillSafe) {
  const bool testing = run.options.testMode;
  bool selected = MatchesAny(run.args, name);
  // A name that would land outside the current directory (by its own
  // parts, or through a symbolic link on the disk) is handed to the
  // restore, which refuses it on its line; nothing is asked or made for it
  // here. Testing restores nothing, so no name needs the look.
  const bool asking = !run.options.alwaysYes && !testing;
  // Where nothing is asked, the look the entry's worker took before it
  // made the scratch file in the entry's directory stands for this one.
  const bool looked = selected && !testing && !asking && lookedAhead();
  const bool safe = selected && !testing && (looked || IsSafeTarget(name.view()));
  if (selected && safe && asking) selected = WantedAgainstDisk(run, name, fileTime);
  ShortString dir = DirectoryOf(name);
  if (selected && safe && asking && !DirExists(dir))
    selected = Confirm(run, dir, CommandsText.dirNotFound, name);
  if (!selected) return false;
  // Whether the name is still safe: looked at again after a question (the
  // disk may change while it waits) or once directories are made.
  stillSafe = safe && asking ? IsSafeTarget(name.view()) : safe;
  if (safe && !testing && !looked && !DirExists(dir)) {
    MakePath(dir);
    directoriesMade();
    stillSafe = IsSafeTarget(name.view());
  }
  return true;
}

// What the library's reader tells of an entry's restore that the entry's
// line shows: its progress. The line's head and verdict are shown by the
// command, around the call.
class ProgressShown : public api::Observer {
 public:
  explicit ProgressShown(EntryDisplay& display) : display_(display) {}
  void ProgressStarted(uint32_t size) override { display_.ProgressStarted(int32_t(size)); }
  void Progress(double fraction) override { display_.ProgressShown(fraction); }
  // An entry restored ahead of its turn: its time counts from then.
  void WorkBeganAt(uint32_t clockMs) override { display_.WorkBeganAt(clockMs); }

 private:
  EntryDisplay& display_;
};

// Tests, or restores into one of the run's scratch files (made by a worker
// ahead of the entry's turn, or now), the entry Next gave last, and shows
// its line: its head, its progress and its verdict. A restored entry's
// scratch file then takes its name or goes. safeTarget: what IsSafeTarget
// says of the name now (Chosen). The outcome, or the end of the run.
EntryOutcome RestoreEntry(RunContext& run, api::Reader& reader, const api::Entry& entry,
                          const ShortString& name, EntryDisplay& display, bool safeTarget) {
  const bool testing = run.options.testMode;
  display.ReadingStarted(name);
  // A name that leads out of the current directory tree, by its own parts
  // or through a link on the disk, is not restored.
  if (!testing && !safeTarget) {
    display.EntryRead(EntryOutcome::UnsafeName, false);
    return EntryOutcome::UnsafeName;
  }
  api::EntryResult result;
  std::unique_ptr<api::FileSink> file;
  if (testing) {
    result = reader.Test(entry);
  } else {
    result = reader.Extract(entry, file);
  }
  Require(result);
  if (!testing && !file) RunError(RunErrorCode::DiskWrite);
  const EntryOutcome outcome = OutcomeShown(result.outcome);
  display.EntryRead(outcome, result.checkAgrees);
  if (!testing)
    SettleScratch(static_cast<RunScratchFile&>(*file).File(), name, entry.dosTime,
                  uint8_t(entry.attributes), outcome);
  return outcome;
}

// Whether an entry's line reports a failure: damaged or garbled, a check
// value that differs, or skipped for its method or its name.
bool Failed(EntryOutcome outcome) { return outcome != EntryOutcome::Good; }

// Whether an entry read ahead is likely to be restored in its turn, and so
// worth restoring ahead: what its turn will decide, as far as it can be told
// now (the disk may change before then, and a question may be answered No;
// either way the entry's turn decides, and what was restored goes). An entry
// whose directory is still to be made waits for it. Called on the reader's
// workers: an Always answer given on the run's thread meanwhile reaches it
// as alwaysYes, which is read once (the run's options are the run thread's).
api::Prospect Prospect(const RunContext& run, const api::Entry& entry, bool alwaysYes) {
  using P = api::Prospect;
  const Options& o = run.options;
  const ShortString name(entry.name.bytes);
  if (!MatchesAny(run.args, name)) return P::InItsTurn;
  if (o.testMode) return P::Now;
  // IsSafeTarget and DirExists of the entry's directory in one look: every
  // directory of the name there, and none of them a link.
  if (!IsSafeEntryName(name.view())) return P::InItsTurn;
  switch (dos::LookAtDirectories(name.view())) {
    case dos::NameDirectories::Reached:
      break;
    case dos::NameDirectories::Linked:
      return P::InItsTurn;
    default:
      return P::AfterDirectories;
  }
  if (alwaysYes) return P::Now;
  uint32_t diskTime = 0;
  if (!FileExists(name, diskTime)) return o.freshen && !o.newOnly ? P::InItsTurn : P::Now;
  if (o.freshen)
    return static_cast<int32_t>(diskTime) < static_cast<int32_t>(entry.dosTime) ? P::Now
                                                                                  : P::InItsTurn;
  // With /n the entry is skipped; otherwise the question is likely Yes.
  return o.newOnly ? P::InItsTurn : P::Now;
}

// The count line, when any entry was restored or tested.
void ShowCount(bool testing, int32_t count) {
  if (count > 0) {
    dos::WriteOut(ShortString(CommandsText.extractCount[testing]) + DecimalString(count) +
                  CommandsText.filesWord);
    dos::WriteOut("\n");
  }
}

// The archive read through the library's reader, with worker threads
// reading ahead when the run has more than one: run.archiveFile, or with
// `newCopyOf` the new copy a writer goes on writing (the add family's test
// of its new archive, which never deletes).
CommandResult ExtractThroughReader(RunContext& run, EntryDisplay& display, api::Reader& reader,
                                   NewCopyOpener* newCopyOf = nullptr) {
  const bool testing = run.options.testMode;
  const bool deleting = run.options.deleting && !testing;
  // Every scratch file the reader restores into, on any thread; it goes
  // after the reader has let go of the archive (and of the files it made
  // ahead).
  RunScratchMaker scratch(run.workerScratchFiles);
  // What the workers' prospects see of an Always answer: the run's options
  // are changed on this thread only. (It outlives the reader's workers.)
  std::atomic<bool> alwaysYes{run.options.alwaysYes};
  // The archive is given up whatever ends the reading, and the reader
  // forgets this command's observer (the walk keeps it for its next
  // archive).
  struct Closing {
    api::Reader& reader;
    ~Closing() {
      reader.SetObserver(nullptr);
      reader.Close();
    }
  } closing{reader};
  api::ReadOptions options;
  // The key of the run as it is now (a self-extracting archive met before
  // has turned it off; this one's entries are never unscrambled).
  options.key = run.garbleKey;
  // Extracting with /d rewrites the archive afterwards: it is held from the
  // start, and must be one the user may change.
  options.heldForRewrite = deleting;
  options.ahead.scratch = &scratch;
  if (run.workThreads > 1) {
    options.ahead.workers = run.workThreads;
    options.ahead.mode = testing ? api::ReadAhead::Mode::Test : api::ReadAhead::Mode::Extract;
    options.ahead.prospect = [&run, &alwaysYes](const api::Entry& e) {
      return Prospect(run, e, alwaysYes.load(std::memory_order_relaxed));
    };
  }
  Require(newCopyOf != nullptr ? newCopyOf->Open(reader, options)
                               : reader.OpenCp866(run.archiveFile.name.view(), options));
  ArchiveOpened(run, reader.Archive(), display);
  display.SetVerb(CommandsText.extractVerb[testing]);
  ProgressShown progress(display);
  reader.SetObserver(&progress);
  int32_t count = 0;
  bool anyFailed = false;
  std::vector<bool> restored;  // by place in the archive, for /d
  api::Entry entry;
  api::Status status;
  while ((status = reader.Next(entry)) == api::Status::Ok) {
    const ShortString name(entry.name.bytes);
    bool stillSafe = false;
    const bool chosen = Chosen(
        run, name, entry.dosTime, [&] { return reader.LookedAhead(entry); },
        [&] { reader.DirectoriesMade(); }, stillSafe);
    alwaysYes.store(run.options.alwaysYes, std::memory_order_relaxed);
    const bool failed =
        chosen && Failed(RestoreEntry(run, reader, entry, name, display, stillSafe));
    // Only an entry restored whole (its scratch file given its name) leaves
    // the archive with /d; one that was skipped, refused or restored
    // wrongly stays.
    restored.push_back(chosen && !failed);
    anyFailed = anyFailed || failed;
    count += chosen ? 1 : 0;
  }
  if (status != api::Status::End) Require(status);
  ShowCount(testing, count);
  // The restored entries leave this archive now, before the next archive
  // or volume is opened, so that every archive of the walk loses exactly the
  // entries restored from it. The reader holds the archive until the
  // rewrite has it.
  if (deleting && DeleteEntriesAt(run, display, restored) == CommandResult::NotReplaced)
    return CommandResult::NotReplaced;
  return anyFailed ? CommandResult::EntriesFailed : CommandResult::Complete;
}

}  // namespace

CommandResult TestNewCopy(RunContext& run, NewCopyOpener& opener, EntryDisplay& display) {
  api::Reader reader;
  return ExtractThroughReader(run, display, reader, &opener);
}

CommandResult ExtractArchive(RunContext& run, BoundFile& archive, EntryDisplay& display,
                             api::Reader* reader) {
  const bool testing = run.options.testMode;
  if (&archive == &run.archiveFile) {
    if (reader != nullptr) return ExtractThroughReader(run, display, *reader);
    api::Reader own;
    return ExtractThroughReader(run, display, own);
  }
  // The add family's test of the new archive it goes on writing (with /t
  // it tests, and never deletes).
  ArchiveHeader header;
  OpenForCommand(run, archive, header, ArchiveAccess::Write, display);
  display.SetVerb(CommandsText.extractVerb[testing]);
  int32_t count = 0;
  bool anyFailed = false;
  EntryHeader entry;
  // With more than one thread the entries are read ahead and tested by
  // worker threads before their turn.
  std::optional<ParallelExtract> ahead;
  if (run.workThreads > 1)
    ahead.emplace(run.workThreads, archive.handle, testing, run.garbleKey, run.workerScratchFiles,
                  [&run](const EntryHeader& e) {
                    return MatchesAny(run.args, e.name) ? ParallelExtract::Prospect::Now
                                                        : ParallelExtract::Prospect::InItsTurn;
                  });
  auto next = [&] { return ahead ? ahead->Next(entry) : NextEntry(archive.handle, entry); };
  while (next()) {
    bool stillSafe = false;
    auto lookedAhead = [&] { return ahead && ahead->LookedAhead(); };
    auto directoriesMade = [&] {
      if (ahead) ahead->DirectoriesMade();
    };
    if (Chosen(run, entry.name, entry.fileTime, lookedAhead, directoriesMade, stillSafe)) {
      const EntryReading reading{run.codecs.Decoder(), run.garbleKey, testing, run.extractTempFile,
                                 display};
      ExtractResult extracted = ahead ? ahead->Extract(entry, reading, stillSafe)
                                      : ExtractEntry(archive.handle, entry, reading);
      Require(extracted.result);
      anyFailed = anyFailed || Failed(extracted.outcome);
      ++count;
    } else if (ahead) {
      ahead->Skip();
    } else {
      Require(SkipEntryData(archive.handle, entry));
    }
  }
  ahead.reset();
  ShowCount(testing, count);
  return anyFailed ? CommandResult::EntriesFailed : CommandResult::Complete;
}

}  // namespace kelvo
