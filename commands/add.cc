// The add family: a, n, f, u, m and s. The archive is never changed in
// place: a complete new archive is written under TempArchiveName, with the
// entries kept copied unchanged and the selected files added, and it takes
// the old archive's place at the end of the run (or, for each full volume,
// when the next volume begins). The library's writer writes it, on any
// number of threads (the run's context holds the writer, and the end of the
// run settles it); only a set whose further volumes are there without its
// first archive is written by the command through the archive layer itself.
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "archive/archive_header.h"
#include "archive/entry_header.h"
#include "archive/entry_writer.h"
#include "archive/safe_name.h"
#include "commands/archive_io.h"
#include "commands/archive_open.h"
#include "commands/commands.h"
#include "commands/commit.h"
#include "commands/entry_display.h"
#include "commands/held_writer.h"
#include "commands/library_results.h"
#include "commands/parallel/parallel_add.h"
#include "commands/selection_display.h"
#include "commands/writer_display.h"
#include "driver/exit_handler.h"
#include "driver/prompt.h"
#include "editions/commands_texts.h"
#include "editions/edition.h"
#include "lib/volume_names.h"
#include "platform/dos.h"
#include "platform/run_error.h"
#include "select/decimal.h"
#include "select/disk_tests.h"
#include "select/file_list.h"
#include "select/names.h"
#include "select/selection.h"

namespace kelvo {
namespace {

// Room left in a volume beyond the file's own size.
constexpr int64_t VolumeMargin = 1000;

// The room without a volume size is the one the library never uses up.
static_assert(NoVolumeSize == api::impl::UnlimitedRoom);

void WriteLine(std::string_view text) {
  dos::WriteOut(text);
  dos::WriteOut("\n");
}

void WriteCount(const char* verb, int32_t count) {
  WriteLine(ShortString(verb) + DecimalString(count) + CommandsText.filesWord);
}

bool FileNamed(const ShortString& name) {
  uint32_t fileTime = 0;
  return FileExists(name, fileTime);
}

// The DOS date and time of a disk file by its name, 0 when it cannot be
// opened.
uint32_t DiskFileTime(const ShortString& name) {
  dos::Handle h = dos::OpenRead(name.view());
  if (h == dos::NoHandle) return 0;
  uint32_t packed = 0;
  if (!dos::GetFileTime(h, packed)) packed = 0;
  dos::Close(h);
  return packed;
}

// The size of a disk file by its name, -1 when it cannot be opened.
int64_t DiskFileSize(const ShortString& name) {
  dos::Handle h = dos::OpenRead(name.view());
  if (h == dos::NoHandle) return -1;
  int64_t size = dos::Size(h);
  dos::Close(h);
  return size;
}

void SeekToEnd(BoundFile& file) {
  int64_t size = dos::Size(file.handle);
  if (size < 0 || !dos::Seek(file.handle, size)) RunError(RunErrorCode::DiskRead);
}

// How the add step runs.
struct AddStep {
  // The freshen step ran before it (u): every old entry is in the new
  // archive already, the old archive is read once more only to take the
  // files it holds out of the list, and the count goes on from the freshen
  // step's. A move then deletes nothing.
  bool afterFreshen;
  // Files already in the archive are not added (n, u).
  bool newOnly;
};

// One run of the add family over the run's context: the selection, the
// freshen step, the add step and the move step, with the state they share.
class AddCommand {
 public:
  explicit AddCommand(RunContext& run)
      : run_(run), display_(run.options), shown_(run, display_) {
    shown_.volumeFull = [this](const api::ArchiveInfo&) { return VolumeIsFullByWriter(); };
    shown_.volumeStarted = [this](const api::ArchiveInfo& v) { VolumeStartedByWriter(v); };
  }
  CommandResult Run();

 private:
  // The freshen step: replaces the entries whose disk file is newer, in an
  // archive that exists.
  void UpdateFiles();
  // The add step: copies the entries it keeps and adds the selected files,
  // cutting volumes when a volume size was given.
  void AddFiles(AddStep step);
  // The move step: deletes the added disk files.
  void DeleteSources(AddStep step);

  std::vector<ShortString> ArchiveFiles() const;
  std::vector<ShortString> OldFurtherVolumes() const;
  void NotePlaced();
  bool IsPlacedVolume(const ShortString& name) const;
  NewArchiveFate PlaceNewArchive();
  void RemoveOldVolumes();
  void PlaceVolumeSet();
  bool StartNextVolume();
  void AddSource(const ShortString& source, std::string_view verb, EntryHeader& entry,
                 std::string_view storedName = {});
  void TestNewArchive();
  void VolumeIsFull();
  uint16_t AskNextVolume();
  void SettleOldEntries(dos::Handle old, AddStep step);
  template <typename Settle>
  void ForEachOldFurtherVolume(Settle settle);
  const FileItem* SelectedFileOf(const EntryHeader& entry) const;
  ShortString FreshenedFrom(const EntryHeader& entry) const;
  std::vector<ShortString> PlanFreshening(dos::Handle old);
  void FreshenEntries(dos::Handle old);
  void PlanAdding();

  // The archive work goes through the library's writer, which the run's
  // context holds; the command keeps the selection, the questions, the texts
  // and the display.
  void BeginWriter(bool update);
  void SettleOldEntriesByWriter(AddStep step);
  void FreshenEntriesByWriter();
  // With worker threads, plans for the writer the files the freshen step
  // will code anew (PlanFresheningByWriter, before the writer opens the old
  // archive) and those the add step will add (PlanAddingByWriter).
  void PlanFresheningByWriter();
  void PlanAddingByWriter();
  void AddSourceByWriter(const ShortString& source, bool replacing,
                         std::string_view storedName = {});
  api::Answer VolumeIsFullByWriter();
  void VolumeStartedByWriter(const api::ArchiveInfo& volume);
  void AddFailedByWriter(size_t finishedBefore);

  RunContext& run_;
  EntryDisplay display_;
  WriterDisplay shown_;
  bool byWriter_ = false;
  api::Writer* writer_ = nullptr;  // held by the run's context
  ShortString firstName_;          // the set's first archive
  int32_t total_ = 0;        // files added or updated by the command
  int32_t volumeCount_ = 0;  // files added to the current volume
  int volumeNumber_ = 1;     // number of the next further volume
  int32_t volumeSize_ = NoVolumeSize;  // the size asked with /v
  int32_t savedVolumeSize_ = NoVolumeSize;
  bool volumeNotPlaced_ = false;  // a full volume could not take its name
  bool setEnded_ = false;         // and the set ends with it
  CommandResult tested_ = CommandResult::Complete;  // the tests of /t
  // Worse than Complete when files were left out of the selection or an
  // archive could not be put in place.
  CommandResult result_ = CommandResult::Complete;
  // What became of the new archive (the last volume) when it was put in
  // place before the end of the run.
  NewArchiveFate placed_ = NewArchiveFate::Removed;
  // The identities of the archive and the volumes this run put in place.
  std::vector<dos::FileId> placedVolumes_;
  // The further volumes of the old set, whose entries the new set keeps.
  std::vector<ShortString> oldFurtherVolumes_;
  ArchiveHeader oldHeader_, newHeader_;
  EntryHeader entry_;
  // Written by the command itself, with more than one thread: the files are
  // coded ahead by worker threads.
  std::unique_ptr<ParallelAdd> parallel_;
  // What the freshen step will do with each old entry, looked at before the
  // writer begins (with worker threads): the entry's name and the file it is
  // coded anew from (empty: kept); and the files so planned.
  std::vector<std::pair<ShortString, ShortString>> freshenLooked_;
  std::vector<api::PlannedFile> freshenPlan_;
};

// The archive's own files, which the selection never takes: the archive, its
// new copy, and the further volumes of its set that exist (FOO.01A, FOO.02A
// and so on, up to the first one missing, as the walk over a set finds them).
std::vector<ShortString> AddCommand::ArchiveFiles() const {
  std::vector<ShortString> files = {run_.archiveName, run_.tempArchiveFile.name};
  for (int n = 1; n <= api::impl::LastVolumeNumber; ++n) {
    ShortString volume = api::impl::FurtherVolume(run_.archiveName, n);
    dos::FileId id;
    if (volume.empty() || !dos::IdentifyFile(volume.view(), id)) break;
    files.push_back(volume);
  }
  return files;
}

// Notes that the archive (or volume) named archiveName has just been put in
// place by this run.
void AddCommand::NotePlaced() {
  dos::FileId id;
  if (dos::IdentifyFile(run_.archiveName.view(), id)) placedVolumes_.push_back(id);
}

bool AddCommand::IsPlacedVolume(const ShortString& name) const {
  dos::FileId id;
  return dos::IdentifyFile(name.view(), id) &&
         std::find(placedVolumes_.begin(), placedVolumes_.end(), id) != placedVolumes_.end();
}

// Puts the new archive (the last volume) in place now, unless that is done
// already, and gives what became of it.
NewArchiveFate AddCommand::PlaceNewArchive() {
  if (!run_.buildingArchive && !run_.newArchiveWriter) return placed_;
  placed_ = CommitNewArchiveNow(run_);
  writer_ = nullptr;
  if (placed_ == NewArchiveFate::KeptApart) result_ = Worse(result_, CommandResult::NotReplaced);
  if (placed_ == NewArchiveFate::Replaced) NotePlaced();
  return placed_;
}

// A volume set that has taken its place ends with its last volume; the
// further volumes of the set it replaced that remain, the Kelvo archives
// under the next volume names, would be taken for its own by the walk over
// the set. They are deleted, each with a line, up to the first name that
// holds no Kelvo archive.
void RemoveOldVolumes(const ShortString& volumeName, int from) {
  for (int n = from; n <= api::impl::LastVolumeNumber; ++n) {
    ShortString volume = api::impl::FurtherVolume(volumeName, n);
    if (volume.empty() || !IsKelvoArchive(volume.view()) || !dos::Delete(volume.view())) return;
    WriteLine(ShortString(CommandsText.oldVolume) + volume + CommandsText.oldVolumeEnd);
  }
}

void AddCommand::RemoveOldVolumes() { kelvo::RemoveOldVolumes(run_.archiveName, volumeNumber_); }

// The Quit answer to the volume question ends the run with the volume
// written so far put in place by the end of the run; the set ends with it,
// and the rest of the old set goes then as it goes after the last volume.
// The end of the run settles the new archive through this.
class SetEndedByQuit final : public NewArchiveWriter {
 public:
  SetEndedByQuit(RunContext& run, int nextVolume) : run_(run), nextVolume_(nextVolume) {}
  NewArchiveFate Settle(uint16_t code) override {
    NewArchiveFate fate = SettleNewArchive(run_, code);
    if (code == 0 && fate == NewArchiveFate::Replaced)
      RemoveOldVolumes(run_.archiveName, nextVolume_);
    return fate;
  }

 private:
  RunContext& run_;
  int nextVolume_;
};

// The volume question; with the Quit answer the old set goes at the end of
// the run as it goes after a last volume (its further volumes would be
// taken by the walk for those of the set that ends here).
uint16_t AddCommand::AskNextVolume() {
  const uint16_t allowed = AnswerYes | AnswerNo | AnswerAlways;
#if __cpp_exceptions
  try {
    return Prompt(run_.questions, CommandsText.volumeFull, allowed);
  } catch (const RunErrorSignal& end) {
    if (end.quit && run_.buildingArchive) {
      run_.buildingArchive = false;
      run_.newArchiveWriter = std::make_unique<SetEndedByQuit>(run_, volumeNumber_);
    }
    throw;
  }
#else
  return Prompt(run_.questions, CommandsText.volumeFull, allowed);
#endif
}

// With a volume size the set is complete once its last volume is in place,
// which is done now; then the rest of the old set goes.
void AddCommand::PlaceVolumeSet() {
  if (savedVolumeSize_ == NoVolumeSize) return;
  // A writer's commit removes them itself, each with its line.
  const bool byWriter = writer_ != nullptr;
  if (PlaceNewArchive() != NewArchiveFate::Replaced || volumeNotPlaced_ || byWriter) return;
  RemoveOldVolumes();
}

// Starts the next volume: the full one takes its name, and the new archive
// is begun under the next volume's name. Gives false when the set has no
// name left for a further volume; writing then goes on in this one. When the
// full volume cannot take its name the set ends there (setEnded_).
bool AddCommand::StartNextVolume() {
  if (volumeNumber_ > api::impl::LastVolumeNumber) return false;
  ShortString next = api::impl::FurtherVolume(run_.archiveName, volumeNumber_);
  if (next.empty()) return false;
  if (FinalizeArchive(run_)) {
    NotePlaced();
  } else {
    // The full volume stays under the new copy's name, which every volume
    // of the set shares: a next volume made there would empty it, its files
    // in no file at all. The set ends with it (a set whose first volume
    // lacks its name cannot be read as a set anyway); the files not yet
    // added are not added.
    volumeNotPlaced_ = true;
    setEnded_ = true;
    run_.buildingArchive = false;
    result_ = Worse(result_, CommandResult::NotReplaced);
    return true;
  }
  run_.archiveName = next;
  ++volumeNumber_;
  run_.archiveFile.name = run_.archiveName;
  // A volume of an earlier set under this name is replaced: it is held first.
  Require(ClaimArchive(run_.archiveFile));
  run_.tempArchiveFile.name = NewCopyName(run_.archiveName);
  CreateForCommand(run_, newHeader_);
  display_.ShowTitle(TitleKind::Create, run_.archiveName, newHeader_);
  return true;
}

// Adds the disk file `source` to the new archive as the entry (under
// storedName when given), its line headed by `verb`; the room left in the
// volume shrinks by what it took.
void AddCommand::AddSource(const ShortString& source, std::string_view verb, EntryHeader& entry,
                           std::string_view storedName) {
  display_.SetVerb(verb);
  if (parallel_ && parallel_->IsNext(source.view(), storedName)) {
    Require(parallel_->AddNext(run_.tempArchiveFile.handle, entry, run_.garbleKey, display_));
  } else {
    const EntryWriting writing{run_.codecs.Encoder(), run_.garbleKey, display_};
    Require(AddFile(run_.tempArchiveFile.handle, source.view(), entry, writing, storedName));
  }
  run_.volumeFree = api::impl::RoomAfter(run_.volumeFree, entry);
}

// With /t, tests the new archive (or the volume) just written. The new copy
// a writer writes is read through a reader the writer opens on it, which is
// closed again before the writer goes on; it is known by its own name (no
// title is shown for it).
void AddCommand::TestNewArchive() {
  if (!run_.options.testMode) return;
  if (writer_ != nullptr) run_.tempArchiveFile.name = ShortString(writer_->NewCopyName().bytes);
  struct Opener final : NewCopyOpener {
    explicit Opener(api::Writer& w) : writer(w) {}
    api::Status Open(api::Reader& reader, const api::ReadOptions& options) override {
      return writer.OpenNewCopy(reader, options);
    }
    api::Writer& writer;
  };
  CommandResult tested;
  if (writer_ != nullptr) {
    Opener opener(*writer_);
    tested = TestNewCopy(run_, opener, display_);
  } else {
    tested = ExtractArchive(run_, run_.tempArchiveFile, display_);
  }
  if (tested == CommandResult::EntriesFailed) tested_ = CommandResult::EntriesFailed;
}

// The current volume cannot take the next file: report it, test it with /t,
// and go on in a new volume unless the user says No.
void AddCommand::VolumeIsFull() {
  WriteCount(CommandsText.added, volumeCount_);
  volumeCount_ = 0;
  TestNewArchive();
  run_.volumeFree = savedVolumeSize_;
  bool next = true;
  if (!run_.options.alwaysYes) {
    uint16_t answer = AskNextVolume();
    if (answer == AnswerAlways) run_.options.alwaysYes = true;
    next = answer != AnswerNo;
  }
  if (next && StartNextVolume()) return;
  // Staying in this volume: it grows beyond the volume size, and the next
  // file is measured against the whole size again.
  SeekToEnd(run_.tempArchiveFile);
}

// Copies or drops the old entries of `old`: a file that is added again
// replaces its entry (with /n the entry stays and the file is not added).
// After the freshen step every entry is in the new archive already.
void AddCommand::SettleOldEntries(dos::Handle old, AddStep step) {
  while (NextEntry(old, entry_)) {
    // The whole stored name is the key, however long: a name cut short
    // would equal another file's, or miss the entry's own.
    int index = 0;
    bool found = run_.fileList.SearchName(entry_.name.view(), index);
    bool keep = !found || step.newOnly;
    if (found && step.newOnly) run_.fileList.AtDelete(index);
    if (keep && !step.afterFreshen) {
      Require(CopyEntry(old, run_.tempArchiveFile.handle, entry_, run_.codecs.Encoder()));
    } else {
      Require(SkipEntryData(old, entry_));
    }
  }
}

// With a volume size the new set is written over the set that has the
// archive's name: its first volume is the old archive, and its further
// volumes (FOO.01A, FOO.02A and so on, up to the first name that holds no
// Kelvo archive) are replaced or deleted when the new set takes its place.
// Their entries are therefore read as the old archive's are, after them, and
// kept in the first new volume, so that none is lost with its volume. The
// names are taken before anything is written.
std::vector<ShortString> AddCommand::OldFurtherVolumes() const {
  std::vector<ShortString> volumes;
  if (run_.volumeFree == NoVolumeSize) return volumes;
  for (int n = 1; n <= api::impl::LastVolumeNumber; ++n) {
    ShortString volume = api::impl::FurtherVolume(run_.archiveName, n);
    if (volume.empty() || !IsKelvoArchive(volume.view())) break;
    volumes.push_back(volume);
  }
  return volumes;
}

// Opens each further volume of the old set in turn (with its title, as the
// old archive gets one) and hands it to `settle`.
template <typename Settle>
void AddCommand::ForEachOldFurtherVolume(Settle settle) {
  for (const ShortString& name : oldFurtherVolumes_) {
    BoundFile volume{name};
    ArchiveHeader header;
    OpenForCommand(run_, volume, header, ArchiveAccess::Read, display_);
    settle(volume.handle);
    volume.Close();
  }
}

// The file selected under the stored name of an entry, if the selection
// holds it (keys compare as DOS names do).
const FileItem* AddCommand::SelectedFileOf(const EntryHeader& entry) const {
  int index = 0;
  return run_.fileList.SearchName(entry.name.view(), index) ? run_.fileList.At(index) : nullptr;
}

// The disk file an entry is freshened from when that file is newer, or
// empty: the file the selection found under the entry's name when it holds
// one (so a tree added by its directory name, or under its full path, is
// freshened from where it was found); otherwise, for an entry the patterns
// name, the file of the stored name from the current directory.
ShortString AddCommand::FreshenedFrom(const EntryHeader& entry) const {
  ShortString source;
  if (const FileItem* selected = SelectedFileOf(entry)) {
    source = ShortString(selected->Name());
  } else if (MatchesAny(run_.args, entry.name) && IsSafeEntryName(entry.name.view())) {
    // A stored name is looked up from the current directory, as extraction
    // would write it; a name that leads out of it (which this program never
    // stores) is not followed, and its entry is kept as it is.
    source = entry.name;
  }
  if (source.empty()) return source;
  uint32_t diskTime = DiskFileTime(source);
  if (static_cast<int32_t>(diskTime) > static_cast<int32_t>(entry.fileTime)) return source;
  return ShortString();
}

// With worker threads, the entries of `old` from its position on are read
// ahead, each one's disk file is looked at, and the files to be freshened
// are planned; the walk then takes these answers. The reading stops,
// quietly, where the walk would fail (and the walk fails there, as without
// threads); the old archive is put back where it was.
std::vector<ShortString> AddCommand::PlanFreshening(dos::Handle old) {
  std::vector<ShortString> sources;
  if (!parallel_) return sources;
  const int64_t start = dos::Position(old);
  if (start < 0) return sources;
  std::vector<FileToAdd> planned;
  EntryHeader entry;
  while (ReadEntryHeader(old, entry) == ArchiveResult::Ok) {
    sources.push_back(FreshenedFrom(entry));
    if (!sources.back().empty()) planned.push_back(FileToAdd{sources.back(), entry.name});
    if (SkipEntryData(old, entry) != ArchiveResult::Ok) break;
  }
  if (!dos::Seek(old, start)) RunError(RunErrorCode::DiskRead);
  parallel_->Plan(planned);
  return sources;
}

// The freshen step for the entries of `old`: an entry whose disk file is
// newer is coded anew from it, the others are copied.
void AddCommand::FreshenEntries(dos::Handle old) {
  EntryHeader& entry = entry_;
  const std::vector<ShortString> planned = PlanFreshening(old);
  size_t index = 0;
  while (NextEntry(old, entry)) {
    ShortString source = index < planned.size() ? planned[index] : FreshenedFrom(entry);
    ++index;
    if (!source.empty()) {
      Require(SkipEntryData(old, entry));
      ShortString name = entry.name;  // the entry keeps its name and place
      AddSource(source, CommandsText.updating, entry, name.view());
      ++total_;
      continue;
    }
    Require(CopyEntry(old, run_.tempArchiveFile.handle, entry, run_.codecs.Encoder()));
  }
}

// With worker threads, the selected files are planned in the order the add
// step writes them.
void AddCommand::PlanAdding() {
  if (!parallel_) return;
  std::vector<FileToAdd> planned;
  planned.reserve(size_t(run_.fileList.Count()));
  for (int i = 0; i < run_.fileList.Count(); ++i)
    planned.push_back(FileToAdd{ShortString(run_.fileList.At(i)->Name()), ShortString()});
  parallel_->Plan(planned);
}

// Begins the new archive through a writer the run's context holds: a new
// copy of the archive that is there (update), whose title is shown once it
// is open, or a new archive.
void AddCommand::BeginWriter(bool update) {
  writer_ = &HoldNewWriter(run_);
  writer_->SetObserver(&shown_);
  api::WriteOptions options;
  options.key = run_.garbleKey;
  // The new copy takes the old archive's place, so the old one must be an
  // archive the user may change; it stays self-extracting, and with /s
  // becomes so, behind the stub of this edition.
  options.oldMustExist = update;
  options.selfExtracting = run_.options.sfx;
  options.stub = TheEdition.russian ? api::StubEdition::Russian : api::StubEdition::English;
  // With worker threads the files planned are coded ahead on them.
  if (run_.workThreads > 1) options.ahead.workers = run_.workThreads;
  if (run_.volumeFree != NoVolumeSize) options.volumeSize = run_.volumeFree;
  const std::string_view name = run_.archiveFile.name.view();
  Require(update ? writer_->UpdateCp866(name, options) : writer_->CreateCp866(name, options));
}

// The plans are what the walks will add, looked at ahead: the writer codes
// a planned file ahead only when it is added in its turn under the name
// planned, so a plan that comes out otherwise costs time, never bytes.
void AddCommand::PlanFresheningByWriter() {
  if (run_.workThreads < 2) return;
  api::Reader reader;
  api::ReadOptions options;
  options.followVolumes = true;
  // Unreadable here, the archive fails in its turn, through the writer.
  if (reader.OpenCp866(run_.archiveFile.name.view(), options) != api::Status::Ok) return;
  std::vector<api::PlannedFile> planned;
  api::Entry old;
  while (reader.Next(old) == api::Status::Ok) {
    EntryHeader entry;
    entry.name = ShortString(old.name.bytes);
    entry.fileTime = old.dosTime;
    ShortString source = FreshenedFrom(entry);
    if (!source.empty())
      planned.push_back({std::string(source.view()), std::string(entry.name.view())});
    freshenLooked_.emplace_back(entry.name, source);
  }
  reader.Close();
  freshenPlan_ = std::move(planned);
}

void AddCommand::PlanAddingByWriter() {
  if (run_.workThreads < 2) return;
  std::vector<api::PlannedFile> planned;
  planned.reserve(size_t(run_.fileList.Count()));
  for (int i = 0; i < run_.fileList.Count(); ++i) {
    const std::string_view source = run_.fileList.At(i)->Name();
    planned.push_back({std::string(source), std::string(StripDrive(source))});
  }
  // A name the writer would refuse is refused again when its file is added.
  writer_->PlanCp866(planned);
}

// SettleOldEntries through the writer: a file that is added again replaces
// its entry (with /n the entry stays and the file is not added); after the
// freshen step every entry is in the new archive already.
void AddCommand::SettleOldEntriesByWriter(AddStep step) {
  api::Entry entry;
  api::Status status;
  while ((status = writer_->NextOld(entry)) == api::Status::Ok) {
    int index = 0;
    bool found = run_.fileList.SearchName(entry.name.bytes, index);
    bool keep = !found || step.newOnly;
    if (found && step.newOnly) run_.fileList.AtDelete(index);
    if (keep && !step.afterFreshen) Require(writer_->KeepOld());
  }
  if (status != api::Status::End) Require(status);
}

// FreshenEntries through the writer: an entry whose disk file is newer is
// coded anew from it in its place, under its own name; the others are kept.
void AddCommand::FreshenEntriesByWriter() {
  if (!freshenPlan_.empty()) writer_->PlanCp866(freshenPlan_);
  freshenPlan_.clear();
  api::Entry old;
  api::Status status;
  size_t index = 0;
  while ((status = writer_->NextOld(old)) == api::Status::Ok) {
    EntryHeader entry;
    entry.name = ShortString(old.name.bytes);
    entry.fileTime = old.dosTime;
    // The answer looked at for the plan, where the walk meets the same
    // entry in the same place (it always does, the archive being held).
    const bool looked = index < freshenLooked_.size() && freshenLooked_[index].first == entry.name;
    ShortString source = looked ? freshenLooked_[index].second : FreshenedFrom(entry);
    ++index;
    if (source.empty()) {
      Require(writer_->KeepOld());
      continue;
    }
    AddSourceByWriter(source, true, entry.name.view());
    ++total_;
  }
  freshenLooked_.clear();
  if (status != api::Status::End) Require(status);
}

// AddSource through the writer. The entry is stored under storedName when
// given, else under the source's path without its drive, as the archiver
// always stored it.
void AddCommand::AddSourceByWriter(const ShortString& source, bool replacing,
                                   std::string_view storedName) {
  api::AddOptions options;
  options.storedName = std::string(storedName.empty() ? StripDrive(source.view()) : storedName);
  options.replacing = replacing;
  const size_t finishedBefore = writer_->FinishedVolumes().size();
  api::Status status = writer_->AddFileCp866(source.view(), options);
  // An end the volume question met is the run's.
  shown_.TakeEnd();
  if (status != api::Status::Ok) AddFailedByWriter(finishedBefore);
  if (setEnded_) return;
  // A selected file that cannot be opened, or is too large to be one entry,
  // is a failed read of that file, not a missing or oversized archive.
  if (status == api::Status::NotFound ||
      (status == api::Status::TooLarge && DiskFileSize(source) > 0x7FFFFFFF))
    RunError(RunErrorCode::DiskRead);
  Require(status);
}

// VolumeIsFull for the writer, asked by it from the add call of the file
// that does not fit: the count, the test with /t and the question.
api::Answer AddCommand::VolumeIsFullByWriter() {
  WriteCount(CommandsText.added, volumeCount_);
  volumeCount_ = 0;
  TestNewArchive();
  bool next = true;
  if (!run_.options.alwaysYes) {
    uint16_t answer = AskNextVolume();
    if (answer == AnswerAlways) run_.options.alwaysYes = true;
    next = answer != AnswerNo;
  }
  return next ? api::Answer::Yes : api::Answer::No;
}

// The full volume took its name and the next one is begun: the run names
// that one from now on, and it gets its title.
void AddCommand::VolumeStartedByWriter(const api::ArchiveInfo& volume) {
  NotePlaced();
  run_.archiveName = ShortString(volume.name.bytes);
  run_.archiveFile.name = run_.archiveName;
  run_.tempArchiveFile.name = ShortString(writer_->NewCopyName().bytes);
  display_.ShowTitle(TitleKind::Create, run_.archiveName, volume.created);
}

// An add call of the writer failed. When the full volume it was to finish
// could not take its name, the set ends there as StartNextVolume ends it:
// the line, and no file more; the volume stays under the new copy's name,
// and nothing is left to settle. When the volume took its name but the next
// one could not be begun, the failure names that next volume.
void AddCommand::AddFailedByWriter(size_t finishedBefore) {
  const std::vector<api::VolumeFate>& finished = writer_->FinishedVolumes();
  if (finished.size() <= finishedBefore) return;
  if (finished.back().fate == api::Fate::KeptApart) {
    WriteLine(NotReplacedLine(run_.archiveFile.name, ShortString(finished.back().keptAs.bytes)));
    volumeNotPlaced_ = true;
    setEnded_ = true;
    result_ = Worse(result_, CommandResult::NotReplaced);
    writer_ = nullptr;
    run_.newArchiveWriter.reset();
    return;
  }
  NotePlaced();
  run_.archiveName = api::impl::FurtherVolume(firstName_, int(finished.size()));
  run_.archiveFile.name = run_.archiveName;
}

CommandResult AddCommand::Run() {
  const Options& o = run_.options;
  // A file left out of the selection with a line is a file the run was
  // asked to add and did not: the run does not end as if it had. Freshening
  // alone adds no file; the files it reads are named by the entries, and no
  // entry can name a file the selection leaves out.
  const bool adds = !o.freshen || o.newOnly;
  SelectionDisplay shown;
  const SelectionCounts found =
      SelectFiles(run_.args, o.recursive, ArchiveFiles(), run_.fileList, shown);
  if (found.selected == 0) RunError(RunErrorCode::FilesNotFound);
  run_.selectedCount = found.selected;
  if (found.leftOut > 0 && adds) result_ = CommandResult::EntriesFailed;
  oldFurtherVolumes_ = OldFurtherVolumes();
  // A set whose further volumes are there without its first archive keeps
  // its own writing (their entries are kept in the new set).
  volumeSize_ = run_.volumeFree;
  savedVolumeSize_ = volumeSize_;
  byWriter_ = oldFurtherVolumes_.empty() || FileNamed(run_.archiveName);
  if (!byWriter_ && run_.workThreads > 1)
    parallel_ = std::make_unique<ParallelAdd>(run_.workThreads);
  firstName_ = run_.archiveName;
  if (!o.freshen) {
    AddFiles(AddStep{.afterFreshen = false, .newOnly = o.newOnly});
  } else if (!FileNamed(run_.archiveName)) {
    // Freshening or updating a missing archive adds every selected file.
    AddFiles(AddStep{.afterFreshen = false, .newOnly = false});
  } else {
    UpdateFiles();
    if (o.newOnly) AddFiles(AddStep{.afterFreshen = true, .newOnly = true});
  }
  parallel_.reset();
  run_.fileList.Done();
  return Worse(result_, tested_);
}

void AddCommand::UpdateFiles() {
  total_ = 0;
  if (byWriter_) {
    PlanFresheningByWriter();
    BeginWriter(true);
    FreshenEntriesByWriter();
    if (!run_.options.newOnly) WriteCount(CommandsText.updated, total_);
    return;
  }
  run_.buildingArchive = true;
  // The new archive takes the old one's place at the end of the run, so the
  // old one must be an archive the user may change (as in AddFiles).
  OpenForCommand(run_, run_.archiveFile, oldHeader_, ArchiveAccess::Write, display_);
  CreateForCommand(run_, newHeader_);
  FreshenEntries(run_.archiveFile.handle);
  ForEachOldFurtherVolume([this](dos::Handle old) { FreshenEntries(old); });
  // After u the add step that follows reports the sum instead, and puts the
  // set in place. After f the new archive holds the entries of every volume
  // of the old set, whose further volumes go once it is in place.
  if (run_.options.newOnly) return;
  WriteCount(CommandsText.updated, total_);
  PlaceVolumeSet();
}

void AddCommand::AddFiles(AddStep step) {
  if (byWriter_) {
    if (!step.afterFreshen) total_ = 0;
    if (FileNamed(run_.archiveName)) {
      // After the update step the old entries are walked once more, quietly.
      if (step.afterFreshen)
        Require(writer_->RewindOld());
      else
        BeginWriter(true);
      SettleOldEntriesByWriter(step);
    } else {
      if (!step.afterFreshen) BeginWriter(false);
      display_.ShowTitle(TitleKind::Create, run_.archiveName, writer_->Archive().created);
    }
    savedVolumeSize_ = volumeSize_;
    volumeCount_ = 0;
    PlanAddingByWriter();
    for (int i = 0; i < run_.fileList.Count(); ++i) {
      AddSourceByWriter(ShortString(run_.fileList.At(i)->Name()), false);
      if (setEnded_) return;
      ++total_;
      ++volumeCount_;
    }
    WriteCount(CommandsText.added, total_);
    TestNewArchive();
    PlaceVolumeSet();
    if (run_.options.deleting) DeleteSources(step);
    return;
  }
  run_.buildingArchive = true;
  volumeNumber_ = 1;
  // The room left in the first volume is what the entries written so far
  // (after u, those freshened) left; every further volume has the size
  // asked.
  savedVolumeSize_ = volumeSize_;
  volumeCount_ = 0;
  if (!step.afterFreshen) total_ = 0;
  auto settle = [this, step](dos::Handle old) { SettleOldEntries(old, step); };
  if (FileNamed(run_.archiveName)) {
    if (step.afterFreshen) {
      // The update step has written every old entry already; the old archive
      // is read once more from its first entry, quietly.
      Require(ReadArchiveHeader(run_.archiveFile.handle, oldHeader_));
    } else {
      OpenForCommand(run_, run_.archiveFile, oldHeader_, ArchiveAccess::Write, display_);
      CreateForCommand(run_, newHeader_);
    }
    settle(run_.archiveFile.handle);
  } else {
    if (!step.afterFreshen) CreateForCommand(run_, newHeader_);
    display_.ShowTitle(TitleKind::Create, run_.archiveName, newHeader_);
  }
  ForEachOldFurtherVolume(settle);
  PlanAdding();
  for (int i = 0; i < run_.fileList.Count(); ++i) {
    ShortString name(run_.fileList.At(i)->Name());
    // Without a volume size there are no volumes, however much is added
    // (and the size is not looked up: a lookup per file on this thread).
    if (savedVolumeSize_ != NoVolumeSize &&
        int64_t(FileSizeOf(name)) + VolumeMargin > run_.volumeFree) {
      VolumeIsFull();
      if (setEnded_) return;
    }
    AddSource(name, CommandsText.adding, entry_);
    ++total_;
    ++volumeCount_;
  }
  WriteCount(CommandsText.added, total_);
  TestNewArchive();
  PlaceVolumeSet();
  if (run_.options.deleting) DeleteSources(step);
}

void AddCommand::DeleteSources(AddStep step) {
  if (step.afterFreshen) return;
  // A file is deleted only from an archive that passed its test.
  if (tested_ != CommandResult::Complete) {
    WriteLine(CommandsText.notDeletedTest);
    return;
  }
  // The new archive takes its place first: a file is deleted only once the
  // archive (every volume of it) that holds it is in place, so an interrupted
  // or failed run never loses a file.
  if (PlaceNewArchive() != NewArchiveFate::Replaced) return;
  if (volumeNotPlaced_) return;
  int32_t count = 0;
  for (int i = 0; i < run_.fileList.Count(); ++i) {
    ShortString name(run_.fileList.At(i)->Name());
    // A selected file whose name a volume of this run has taken since (its
    // contents are in an earlier volume) is that volume now.
    if (IsPlacedVolume(name)) continue;
    // Another host file with this name in another case would take the name
    // once this one is gone, and extracting the moved file would then
    // overwrite it: such a file stays, and a line says why.
    std::string twin;
    if (dos::CaseTwinOf(name.view(), twin)) {
      dos::WriteOut(std::string(CommandsText.notDeleted) + std::string(name.view()) +
                    CommandsText.notDeletedTwin + twin + CommandsText.notDeletedEnd + "\n");
      continue;
    }
    dos::SetAttributes(name.view(), dos::AttrArchive);
    if (dos::Delete(name.view())) ++count;
  }
  if (count > 0) WriteCount(CommandsText.deleted, count);
}

}  // namespace

CommandResult RunAddCommand(RunContext& run) { return AddCommand(run).Run(); }

}  // namespace kelvo
