// The add family: a, n, f, u, m and s. The archive is never changed in
// place: a complete new archive is written under TempArchiveName, with the
// entries kept copied unchanged and the selected files added, and it takes
// the old archive's place at the end of the run (or, for each full volume,
// when the next volume begins).
#include <algorithm>
#include <vector>

#include "archive/archive_header.h"
#include "archive/entry_header.h"
#include "archive/entry_writer.h"
#include "archive/safe_name.h"
#include "commands/archive_io.h"
#include "commands/archive_open.h"
#include "commands/commands.h"
#include "commands/entry_display.h"
#include "commands/volume_space.h"
#include "commands/commit.h"
#include "commands/volume_names.h"
#include "driver/exit_handler.h"
#include "driver/prompt.h"
#include "editions/commands_texts.h"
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

// The state of one add command.
struct AddState {
  int32_t total = 0;        // files added or updated by the command
  int32_t volumeCount = 0;  // files added to the current volume
  int volumeNumber = 1;     // number of the next further volume
  int32_t savedVolumeSize = NoVolumeSize;
  bool volumeNotPlaced = false;  // a full volume could not take its name
  CommandResult tested = CommandResult::Complete;  // the tests of /t
  // Worse than Complete when files were left out of the selection or an
  // archive could not be put in place.
  CommandResult result = CommandResult::Complete;
  // What became of the new archive (the last volume) when it was put in
  // place before the end of the run.
  NewArchiveFate placed = NewArchiveFate::Removed;
  // The identities of the archive and the volumes this run put in place.
  std::vector<dos::FileId> placedVolumes;
  // The further volumes of the old set, whose entries the new set keeps.
  std::vector<ShortString> oldFurtherVolumes;
  ArchiveHeader oldHeader, newHeader;
  EntryHeader entry;
  EntryDisplay* display = nullptr;
};
AddState State;

void WriteLine(std::string_view text) {
  dos::WriteOut(text);
  dos::WriteOut("\n");
}

void WriteCount(const char* verb, int32_t count) {
  WriteLine(ShortString(verb) + DecimalString(count) + CommandsText.filesWord);
}

// The archive's own files, which the selection never takes: the archive, its
// new copy, and the further volumes of its set that exist (FOO.01A, FOO.02A
// and so on, up to the first one missing, as the walk over a set finds them).
std::vector<ShortString> ArchiveFiles() {
  std::vector<ShortString> files = {ArchiveName, TempArchiveName};
  for (int n = 1; n <= MaxVolumeNumber; ++n) {
    ShortString volume = FurtherVolumeName(ArchiveName, n);
    dos::FileId id;
    if (volume.empty() || !dos::IdentifyFile(volume.view(), id)) break;
    files.push_back(volume);
  }
  return files;
}

// Notes that the archive (or volume) named ArchiveName has just been put in
// place by this run.
void NotePlaced() {
  dos::FileId id;
  if (dos::IdentifyFile(ArchiveName.view(), id)) State.placedVolumes.push_back(id);
}

bool IsPlacedVolume(const ShortString& name) {
  dos::FileId id;
  return dos::IdentifyFile(name.view(), id) &&
         std::find(State.placedVolumes.begin(), State.placedVolumes.end(), id) !=
             State.placedVolumes.end();
}

// Puts the new archive (the last volume) in place now, unless that is done
// already, and gives what became of it.
NewArchiveFate PlaceNewArchive() {
  if (!BuildingArchive) return State.placed;
  State.placed = CommitNewArchiveNow();
  if (State.placed == NewArchiveFate::KeptApart)
    State.result = Worse(State.result, CommandResult::NotReplaced);
  if (State.placed == NewArchiveFate::Replaced) NotePlaced();
  return State.placed;
}

// A volume set that has taken its place ends with its last volume; the
// further volumes of the set it replaced that remain, the Kelvo archives
// under the next volume names, would be taken for its own by the walk over
// the set. They are deleted, each with a line, up to the first name that
// holds no Kelvo archive.
void RemoveOldVolumes() {
  for (int n = State.volumeNumber; n <= MaxVolumeNumber; ++n) {
    ShortString volume = FurtherVolumeName(ArchiveName, n);
    if (volume.empty() || !IsKelvoArchive(volume.view()) || !dos::Delete(volume.view())) return;
    WriteLine(ShortString(CommandsText.oldVolume) + volume + CommandsText.oldVolumeEnd);
  }
}

// With a volume size the set is complete once its last volume is in place,
// which is done now; then the rest of the old set goes.
void PlaceVolumeSet() {
  if (State.savedVolumeSize == NoVolumeSize) return;
  if (PlaceNewArchive() != NewArchiveFate::Replaced || State.volumeNotPlaced) return;
  RemoveOldVolumes();
}

bool ArchiveExists() {
  uint32_t fileTime = 0;
  return FileExists(ArchiveName, fileTime);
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

void SeekToEnd(BoundFile& file) {
  int64_t size = dos::Size(file.handle);
  if (size < 0 || !dos::Seek(file.handle, size)) RunError(RunErrorCode::DiskRead);
}

// Starts the next volume: the full one takes its name, and the new archive
// is begun under the next volume's name. Gives false when the set has no
// name left for a further volume; writing then goes on in this one.
bool StartNextVolume() {
  if (State.volumeNumber > MaxVolumeNumber) return false;
  ShortString next = FurtherVolumeName(ArchiveName, State.volumeNumber);
  if (next.empty()) return false;
  if (FinalizeArchive()) {
    NotePlaced();
  } else {
    State.volumeNotPlaced = true;
    State.result = Worse(State.result, CommandResult::NotReplaced);
  }
  ArchiveName = next;
  ++State.volumeNumber;
  ArchiveFile.name = ArchiveName;
  // A volume of an earlier set under this name is replaced: it is held first.
  Require(ClaimArchive(ArchiveFile));
  TempArchiveName = NewCopyName(ArchiveName);
  TempArchiveFile.name = TempArchiveName;
  CreateForCommand(State.newHeader);
  State.display->ShowTitle(TitleKind::Create, ArchiveName, State.newHeader);
  return true;
}

// Adds the disk file `source` to the new archive as the entry (under
// storedName when given), its line headed by `verb`; the room left in the
// volume shrinks by what it took.
void AddSource(const ShortString& source, std::string_view verb, EntryHeader& entry,
               std::string_view storedName = {}) {
  State.display->SetVerb(verb);
  const EntryWriting writing{*TheEncoder, GarbleKey, *State.display};
  Require(AddFile(TempArchiveFile.handle, source.view(), entry, writing, storedName));
  VolumeFree = RoomAfter(VolumeFree, entry);
}

// With /t, tests the new archive (or the volume) just written.
void TestNewArchive() {
  if (TheOptions.testMode &&
      ExtractArchive(TempArchiveFile, *State.display) == CommandResult::EntriesFailed)
    State.tested = CommandResult::EntriesFailed;
}

// The current volume cannot take a file of `size` bytes: report it, test it
// with /t, and go on in a new volume unless the user says No.
void VolumeIsFull() {
  WriteCount(CommandsText.added, State.volumeCount);
  State.volumeCount = 0;
  TestNewArchive();
  VolumeFree = State.savedVolumeSize;
  bool next = true;
  if (!TheOptions.alwaysYes) {
    uint16_t answer = Prompt(CommandsText.volumeFull, AnswerYes | AnswerNo | AnswerAlways);
    if (answer == AnswerAlways) TheOptions.alwaysYes = true;
    next = answer != AnswerNo;
  }
  if (next && StartNextVolume()) return;
  // Staying in this volume: it grows beyond the volume size, and the next
  // file is measured against the whole size again.
  SeekToEnd(TempArchiveFile);
}

// Copies or drops the old entries of `old`: a file that is added again
// replaces its entry (with /n the entry stays and the file is not added).
void SettleOldEntries(dos::Handle old) {
  while (NextEntry(old, State.entry)) {
    // The whole stored name is the key, however long: a name cut short
    // would equal another file's, or miss the entry's own.
    int index = 0;
    bool found = TheFileList.SearchName(State.entry.name.view(), index);
    bool keep = !found || TheOptions.newOnly;
    if (found && TheOptions.newOnly) TheFileList.AtDelete(index);
    if (keep && !TheOptions.freshen) {
      Require(CopyEntry(old, TempArchiveFile.handle, State.entry, *TheEncoder));
    } else {
      Require(SkipEntryData(old, State.entry));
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
std::vector<ShortString> OldFurtherVolumes() {
  std::vector<ShortString> volumes;
  if (VolumeFree == NoVolumeSize) return volumes;
  for (int n = 1; n <= MaxVolumeNumber; ++n) {
    ShortString volume = FurtherVolumeName(ArchiveName, n);
    if (volume.empty() || !IsKelvoArchive(volume.view())) break;
    volumes.push_back(volume);
  }
  return volumes;
}

// Opens each further volume of the old set in turn (with its title, as the
// old archive gets one) and hands it to `settle`.
template <typename Settle>
void ForEachOldFurtherVolume(Settle settle) {
  for (const ShortString& name : State.oldFurtherVolumes) {
    BoundFile volume{name};
    ArchiveHeader header;
    OpenForCommand(volume, header, ArchiveAccess::Read, *State.display);
    settle(volume.handle);
    volume.Close();
  }
}

// The file selected under the stored name of an entry, if the selection
// holds it (keys compare as DOS names do).
const FileItem* SelectedFileOf(const EntryHeader& entry) {
  int index = 0;
  return TheFileList.SearchName(entry.name.view(), index) ? TheFileList.At(index) : nullptr;
}

// The freshen step for the entries of `old`: an entry whose disk file is
// newer is coded anew from it, the others are copied. The disk file is the
// file the selection found under the entry's name when it holds one (so a
// tree added by its directory name, or under its full path, is freshened
// from where it was found); otherwise, for an entry the patterns name, the
// file of the stored name from the current directory.
void FreshenEntries(dos::Handle old) {
  EntryHeader& entry = State.entry;
  while (NextEntry(old, entry)) {
    ShortString source;
    if (const FileItem* selected = SelectedFileOf(entry)) {
      source = ShortString(selected->Name());
    } else if (MatchesAny(Args, entry.name) && IsSafeEntryName(entry.name.view())) {
      // A stored name is looked up from the current directory, as extraction
      // would write it; a name that leads out of it (which this program never
      // stores) is not followed, and its entry is kept as it is.
      source = entry.name;
    }
    if (!source.empty()) {
      uint32_t diskTime = DiskFileTime(source);
      if (static_cast<int32_t>(diskTime) > static_cast<int32_t>(entry.fileTime)) {
        Require(SkipEntryData(old, entry));
        ShortString name = entry.name;  // the entry keeps its name and place
        AddSource(source, CommandsText.updating, entry, name.view());
        ++State.total;
        continue;
      }
    }
    Require(CopyEntry(old, TempArchiveFile.handle, entry, *TheEncoder));
  }
}

void UpdateFiles();
void AddFiles();
void DeleteSources();

}  // namespace

CommandResult RunAddCommand() {
  State = AddState();
  EntryDisplay display(TheOptions);
  State.display = &display;
  // A file left out of the selection with a line is a file the run was
  // asked to add and did not: the run does not end as if it had. Freshening
  // alone adds no file; the files it reads are named by the entries, and no
  // entry can name a file the selection leaves out.
  const bool adds = !TheOptions.freshen || TheOptions.newOnly;
  const SelectionCounts found =
      SelectFiles(Args, TheOptions.recursive, ArchiveFiles(), TheFileList);
  if (found.selected == 0) RunError(RunErrorCode::FilesNotFound);
  SelectedCount = found.selected;
  if (found.leftOut > 0 && adds) State.result = CommandResult::EntriesFailed;
  State.oldFurtherVolumes = OldFurtherVolumes();
  if (TheOptions.freshen) {
    UpdateFiles();
    if (TheOptions.newOnly) AddFiles();
  } else {
    AddFiles();
  }
  TheFileList.Done();
  return Worse(State.result, State.tested);
}

namespace {

void UpdateFiles() {
  BuildingArchive = true;
  State.total = 0;
  if (!ArchiveExists()) {
    // Freshening a missing archive adds every selected file.
    CreateForCommand(State.newHeader);
    TheOptions.newOnly = false;
    TheOptions.freshen = false;
    AddFiles();
    return;
  }
  // The new archive takes the old one's place at the end of the run, so the
  // old one must be an archive the user may change (as in AddFiles).
  OpenForCommand(ArchiveFile, State.oldHeader, ArchiveAccess::Write, *State.display);
  CreateForCommand(State.newHeader);
  FreshenEntries(ArchiveFile.handle);
  ForEachOldFurtherVolume(FreshenEntries);
  if (!TheOptions.newOnly) WriteCount(CommandsText.updated, State.total);
}

void AddFiles() {
  BuildingArchive = true;
  State.volumeNumber = 1;
  State.savedVolumeSize = VolumeFree;
  State.volumeCount = 0;
  if (!TheOptions.freshen) State.total = 0;
  if (ArchiveExists()) {
    if (TheOptions.freshen) {
      // The update step has written every old entry already; the old archive
      // is read once more from its first entry, quietly.
      Require(ReadArchiveHeader(ArchiveFile.handle, State.oldHeader));
    } else {
      OpenForCommand(ArchiveFile, State.oldHeader, ArchiveAccess::Write, *State.display);
      CreateForCommand(State.newHeader);
    }
    SettleOldEntries(ArchiveFile.handle);
  } else {
    if (!TheOptions.freshen) CreateForCommand(State.newHeader);
    State.display->ShowTitle(TitleKind::Create, ArchiveName, State.newHeader);
  }
  ForEachOldFurtherVolume(SettleOldEntries);
  for (int i = 0; i < TheFileList.Count(); ++i) {
    ShortString name(TheFileList.At(i)->Name());
    int64_t size = FileSizeOf(name);
    // Without a volume size there are no volumes, however much is added.
    if (State.savedVolumeSize != NoVolumeSize && size + VolumeMargin > VolumeFree) VolumeIsFull();
    AddSource(name, CommandsText.adding, State.entry);
    ++State.total;
    ++State.volumeCount;
  }
  WriteCount(CommandsText.added, State.total);
  TestNewArchive();
  PlaceVolumeSet();
  if (TheOptions.deleting) DeleteSources();
}

void DeleteSources() {
  if (TheOptions.freshen) return;
  // A file is deleted only from an archive that passed its test.
  if (State.tested != CommandResult::Complete) {
    WriteLine(CommandsText.notDeletedTest);
    return;
  }
  // The new archive takes its place first: a file is deleted only once the
  // archive (every volume of it) that holds it is in place, so an interrupted
  // or failed run never loses a file.
  if (PlaceNewArchive() != NewArchiveFate::Replaced) return;
  if (State.volumeNotPlaced) return;
  int32_t count = 0;
  for (int i = 0; i < TheFileList.Count(); ++i) {
    ShortString name(TheFileList.At(i)->Name());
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

}  // namespace kelvo
