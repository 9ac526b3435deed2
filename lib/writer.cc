// The writer: a new copy of an archive (or a new archive) written under its
// new copy's name, with the old entries the program keeps and the entries it
// adds, cut into volumes when asked, and put in place by Commit; the archive
// and the new copy are held from the start to the end.
#include <memory>
#include <vector>

#include "archive/archive_header.h"
#include "archive/block_io.h"
#include "archive/entry_from_handle.h"
#include "archive/entry_header.h"
#include "archive/entry_writer.h"
#include "archive/new_copy_name.h"
#include "archive/safe_name.h"
#include "kelvo/writer.hpp"
#include "lib/coding_ahead.h"
#include "lib/entries.h"
#include "lib/observer_bridge.h"
#include "lib/results.h"
#include "lib/streams.h"
#include "lib/stub_images.h"
#include "lib/text.h"
#include "lib/volume_names.h"
#include "select/case_tables.h"
#include "select/elapsed.h"
#include "select/names.h"

namespace kelvo::api {

namespace {

// Room left in a volume beyond the file's own size.
constexpr int64_t VolumeMargin = 1000;

// A text in code page 866 taken byte for byte: nothing for one that is empty,
// longer than a string holds, or holds a zero byte.
std::optional<ShortString> Cp866Text(std::string_view bytes) {
  if (bytes.empty() || bytes.size() > ShortString::Capacity ||
      bytes.find('\0') != std::string_view::npos)
    return std::nullopt;
  return ShortString(bytes);
}

// The name an entry is stored under: "\" between directories, upper-cased
// as the programs store names; nothing for one that extraction would refuse.
std::optional<ShortString> StoredNameOf(const std::optional<ShortString>& name, bool fromPath) {
  if (!name) return std::nullopt;
  std::string_view view = name->view();
  if (fromPath) {
    // A path's drive and its leading separators are no part of the name.
    view = StripDrive(view);
    while (!view.empty() && view.front() == '\\') view.remove_prefix(1);
  }
  ShortString stored(view);
  UpperString(stored);
  if (!IsSafeEntryName(stored.view())) return std::nullopt;
  return stored;
}

bool FileThere(const ShortString& name) {
  uint8_t attributes = 0;
  return dos::GetAttributes(name.view(), attributes) && !(attributes & dos::AttrDirectory);
}

}  // namespace

struct Writer::Impl {
  Observer* observer = nullptr;
  WriteOptions options;
  uint16_t key = 0;
  std::span<const uint8_t> stub;
  bool active = false;
  // A failure after which the new archive cannot be finished (an entry was
  // written only in part): every later call gives it.
  Status broken = Status::Ok;
  // An entry is being written: should the call end by what escapes it (a
  // break, a failed allocation), that entry is left in part.
  bool writing = false;

  BoundFile archive;  // the archive (volume) the new copy replaces
  BoundFile newCopy{ShortString(), dos::NoHandle};
  bool newCopyMade = false;  // newCopy is a file this writer made
  ArchiveHeader newHeader;
  ArchiveInfo info;
  std::unique_ptr<DensedEncoder> encoder;
  // Coding ahead: the files planned and not yet added.
  std::unique_ptr<CodingAhead> ahead;

  // Volumes.
  ShortString firstName;  // the set's first archive
  int32_t volumeFree = 0;
  int32_t volumeSize = 0;
  int volumeNumber = 1;  // the number of the next further volume
  ShortString keptApart;  // a finished volume that could not take its name
  std::vector<VolumeFate> fates;  // what became of each finished volume

  // The old archive's entries.
  bool updating = false;
  BoundFile old{ShortString(), dos::NoHandle};  // the old volume read now
  std::vector<ShortString> oldVolumes;          // the further volumes of the old set
  size_t oldVolumeIndex = 0;
  int oldVolume = 0;
  int64_t oldNext = 0;
  int64_t oldFirst = -1;  // the old archive's first entry header (-1: none)
  bool oldEnded = true;
  bool haveOld = false;
  EntryHeader oldEntry;
  int64_t oldData = 0;
  int oldSeen = 0, oldKept = 0;

  // What this writer holds, to give it all up at the end.
  std::vector<dos::FileId> held;
  std::vector<ShortString> claimed;

  ~Impl() { Abandon(); }

  // Runs a call that writes an entry: what ends it while the entry is half
  // written leaves the new archive unfinished.
  template <typename Call>
  Status Writing(Call&& call) {
    Status s = impl::Guarded(call);
    if (writing) {
      writing = false;
      broken = s;
    }
    return s;
  }

  // Claims a name for this writer (one it has claimed already stays its own:
  // every volume's new copy has the same name).
  bool Claim(const ShortString& name) {
    for (const ShortString& mine : claimed)
      if (dos::FullPath(mine.view()) == dos::FullPath(name.view())) return true;
    if (!dos::ClaimName(name.view())) return false;
    claimed.push_back(name);
    return true;
  }
  void Hold(const ShortString& name) {
    dos::FileId id;
    if (dos::IdentifyFile(name.view(), id)) held.push_back(id);
  }
  void GiveUp() {
    ahead.reset();
    archive.Close();
    newCopy.Close();
    old.Close();
    for (const dos::FileId& id : held) dos::ReleaseLock(id);
    held.clear();
    fates.clear();
    for (const ShortString& name : claimed) dos::UnclaimName(name.view());
    claimed.clear();
    active = false;
    haveOld = false;
    oldEnded = true;
  }
  void Abandon() {
    if (!active) return;
    newCopy.Close();
    // Only the new copy this writer made goes.
    if (newCopyMade) dos::DeleteOwnNew(newCopy.name.view());
    newCopyMade = false;
    GiveUp();
  }

  // Creates the new copy of `archive` (claimed and held already).
  Status CreateNewCopy() {
    newCopyMade = false;
    ShortString name = kelvo::NewCopyName(archive.name);
    if (!Claim(name)) return Status::InUse;
    newCopy = BoundFile{name, dos::NoHandle};
    ArchiveResult r;
    try {
      r = CreateNewArchive(newCopy, archive, newHeader, stub);
    } catch (...) {
      // A break (or any end) while its header was written: the file made
      // is this writer's new copy, which abandoning removes.
      if (newCopy.IsOpen()) newCopyMade = true;
      throw;
    }
    if (newCopy.IsOpen()) {
      newCopyMade = true;
      Hold(newCopy.name);
    }
    if (r != ArchiveResult::Ok) return impl::StatusOf(r);
    info = impl::InfoOf(newHeader, volumeNumber - 1);
    info.name = impl::TextOf(archive.name.view());
    return Status::Ok;
  }

  Status Begin(std::string_view path, const WriteOptions& o, bool update) {
    Abandon();
    broken = Status::Ok;
    std::optional<ShortString> name = impl::ToDosPath(path);
    if (!name) return Status::InvalidArgument;
    return BeginNamed(*name, o, update);
  }

  Status BeginCp866(std::string_view path, const WriteOptions& o, bool update) {
    Abandon();
    broken = Status::Ok;
    std::optional<ShortString> name = Cp866Text(path);
    if (!name) return Status::InvalidArgument;
    return BeginNamed(*name, o, update);
  }

  // Begins the writing of `name` (the archive's path as the host layer
  // takes it).
  Status BeginNamed(const ShortString& name, const WriteOptions& o, bool update) {
    if (o.selfExtracting && (o.password || o.key.value_or(0) != 0 || o.volumeSize))
      return Status::InvalidArgument;
    options = o;
    key = 0;
    if (o.key) {
      key = *o.key;
    } else if (o.password) {
      std::optional<uint16_t> k = impl::KeyOf(*o.password);
      if (!k) return Status::InvalidArgument;
      key = *k;
    }
    std::span<const uint8_t> image =
        o.stub == StubEdition::Russian ? RussianStubImage() : EnglishStubImage();
    stub = o.selfExtracting ? image : std::span<const uint8_t>();
    if (o.selfExtracting && stub.empty()) return Status::InvalidArgument;
    // An old archive that must be there is opened first: a name of its own
    // new copy is refused once it is found, when the new copy is made.
    const bool mustExist = update && o.oldMustExist;
    if (!mustExist && SameDosName(name, kelvo::NewCopyName(name)))
      return Status::NamedAsNewCopy;

    active = true;
    updating = update;
    archive = BoundFile{name, dos::NoHandle};
    newCopy = BoundFile{ShortString(), dos::NoHandle};
    firstName = name;
    volumeNumber = 1;
    volumeSize = o.volumeSize.value_or(0);
    volumeFree = volumeSize;
    keptApart = ShortString();
    fates.clear();
    oldSeen = oldKept = 0;
    oldEnded = true;
    oldFirst = -1;
    if (!Claim(archive.name)) return Status::InUse;
    if (mustExist || (update && FileThere(archive.name))) {
      // The new copy takes the old one's place, so the old one must be an
      // archive the user may change.
      ArchiveHeader oldHeader;
      ArchiveResult r = OpenArchive(archive, oldHeader, ArchiveAccess::Write);
      if (archive.IsOpen()) Hold(archive.name);
      if (r != ArchiveResult::Ok) return impl::StatusOf(r);
      if (oldHeader.selfExtracting) {
        // A self-extracting archive stays one; its entries are never
        // scrambled.
        stub = image;
        if (stub.empty()) return Status::InvalidArgument;
        key = 0;
      }
      if (observer != nullptr) observer->VolumeOpened(impl::InfoOf(oldHeader, 0));
      oldNext = dos::Position(archive.handle);
      if (oldNext < 0) return Status::ReadFailed;
      oldFirst = oldNext;
      oldEnded = false;
      oldVolume = 0;
      // With volumes the new set replaces the old set: the entries of its
      // further volumes are read after the old archive's.
      oldVolumes.clear();
      oldVolumeIndex = 0;
      if (options.volumeSize) {
        for (int n = 1; n <= impl::LastVolumeNumber; ++n) {
          ShortString volume = impl::FurtherVolume(firstName, n);
          if (volume.empty() || !IsKelvoArchive(volume.view())) break;
          oldVolumes.push_back(volume);
        }
      }
    } else {
      // An archive of that name, should there be one, is replaced: it is held
      // first.
      ArchiveResult r = ClaimArchive(archive);
      if (r != ArchiveResult::Ok) return impl::StatusOf(r);
      if (FileThere(archive.name)) Hold(archive.name);
    }
    encoder = std::make_unique<DensedEncoder>();
    return CreateNewCopy();
  }

  Status Usable() const {
    if (!active) return Status::InvalidArgument;
    return broken;
  }
  // A failure that leaves the new archive unfinished.
  Status Broken(Status status) {
    if (status != Status::Ok) broken = status;
    return status;
  }

  // The handle the old entries are read through now.
  dos::Handle OldHandle() const { return old.IsOpen() ? old.handle : archive.handle; }

  Status NextOld(Entry& entry) {
    if (Status s = Usable(); s != Status::Ok) return s;
    haveOld = false;
    while (!oldEnded) {
      dos::Handle handle = OldHandle();
      if (!dos::Seek(handle, oldNext)) return Status::ReadFailed;
      ArchiveResult r = ReadEntryHeader(handle, oldEntry);
      if (r == ArchiveResult::Ok) {
        oldData = dos::Position(handle);
        if (oldData < 0) return Status::ReadFailed;
        entry = impl::EntryOf(oldEntry, oldVolume, oldNext);
        oldNext = oldData + oldEntry.packedSize;
        haveOld = true;
        ++oldSeen;
        return Status::Ok;
      }
      if (r != ArchiveResult::End) return impl::StatusOf(r);
      if (oldVolumeIndex >= oldVolumes.size()) {
        // The last old volume is let go: a volume of the new set may take
        // its name.
        old.Close();
        oldEnded = true;
        break;
      }
      old.Close();
      old.name = oldVolumes[oldVolumeIndex++];
      ArchiveHeader header;
      r = OpenArchive(old, header, ArchiveAccess::Read);
      if (r != ArchiveResult::Ok) return impl::StatusOf(r);
      ++oldVolume;
      oldNext = dos::Position(old.handle);
      if (oldNext < 0) return Status::ReadFailed;
      if (observer != nullptr) observer->VolumeOpened(impl::InfoOf(header, oldVolume));
    }
    return Status::End;
  }

  Status KeepOld() {
    if (Status s = Usable(); s != Status::Ok) return s;
    if (!haveOld) return Status::InvalidArgument;
    haveOld = false;
    dos::Handle handle = OldHandle();
    if (!dos::Seek(handle, oldData)) return Status::ReadFailed;
    EntryHeader copy = oldEntry;
    // The new copy is written in order: where it stands tells what was
    // written (and asks the disk nothing, once per entry kept).
    const int64_t before = dos::Position(newCopy.handle);
    writing = true;
    ArchiveResult r = CopyEntry(handle, newCopy.handle, copy, *encoder);
    writing = false;
    // When the old archive lacks the data its header claims, or the copy
    // would pass 2 GiB, nothing of it was written: the new copy is whole.
    if (r != ArchiveResult::Ok && before >= 0 && dos::Position(newCopy.handle) == before)
      return impl::StatusOf(r);
    if (r != ArchiveResult::Ok) return Broken(impl::StatusOf(r));
    ++oldKept;
    return Status::Ok;
  }

  Status RewindOld() {
    if (Status s = Usable(); s != Status::Ok) return s;
    haveOld = false;
    if (oldFirst < 0) return Status::Ok;
    // Once the first volume is finished it has taken the old archive's
    // place: the old entries are no longer there to read.
    if (volumeNumber > 1) return Status::InvalidArgument;
    old.Close();
    oldVolumeIndex = 0;
    oldVolume = 0;
    oldNext = oldFirst;
    oldEnded = false;
    return Status::Ok;
  }

  Status OpenNewCopy(Reader& reader, const ReadOptions& given) const {
    reader.Close();
    if (Status s = Usable(); s != Status::Ok) return s;
    if (!newCopy.IsOpen()) return Status::InvalidArgument;
    ReadOptions o = given;
    // The new copy's name leads to no further volume of its own.
    o.followVolumes = false;
    if (!o.key && !o.password) o.key = key;
    return reader.OpenCp866(newCopy.name.view(), o);
  }

  // Finishes the volume being written (it takes its name) and begins the
  // next; false when the set has no further name, and the writing goes on in
  // this volume.
  Status StartNextVolume(bool& started) {
    started = false;
    if (volumeNumber > impl::LastVolumeNumber) return Status::Ok;
    ShortString next = impl::FurtherVolume(firstName, volumeNumber);
    if (next.empty()) return Status::Ok;
    archive.Close();
    newCopy.Close();
    // The finished volume is no new copy any more, whether it took its name
    // or was kept apart: nothing removes it.
    newCopyMade = false;
    VolumeFate fate{impl::TextOf(archive.name.view())};
    if (!dos::Replace(newCopy.name.view(), archive.name.view())) {
      // The volume stays under the new copy's name, which every volume of
      // the set shares: a next volume made there would empty it, its
      // entries in no file at all. The set ends with it, as a failed write.
      fate.fate = Fate::KeptApart;
      fate.keptAs = impl::TextOf(newCopy.name.view());
      if (keptApart.empty()) keptApart = newCopy.name;
      fates.push_back(std::move(fate));
      return Broken(Status::WriteFailed);
    }
    fates.push_back(std::move(fate));
    archive = BoundFile{next, dos::NoHandle};
    ++volumeNumber;
    started = true;
    if (!Claim(archive.name)) return Broken(Status::InUse);
    // A volume of an earlier set under this name is replaced: it is held
    // first.
    if (ArchiveResult r = ClaimArchive(archive); r != ArchiveResult::Ok)
      return Broken(impl::StatusOf(r));
    if (FileThere(archive.name)) Hold(archive.name);
    if (Status s = CreateNewCopy(); s != Status::Ok) return Broken(s);
    if (observer != nullptr) observer->VolumeStarted(info);
    return Status::Ok;
  }

  // Before a source of `size` bytes is added: the room in the volume. An
  // entry in an old entry's place goes where the old entries go, into the
  // volume being written.
  Status MakeRoom(int64_t size, const AddOptions& o) {
    if (!options.volumeSize || o.replacing || size + VolumeMargin <= volumeFree)
      return Status::Ok;
    volumeFree = volumeSize;
    Answer answer = observer != nullptr ? observer->VolumeFull(info) : Answer::Yes;
    if (answer == Answer::Stop) return Status::Stopped;
    bool started = false;
    if (answer == Answer::Yes) {
      if (Status s = StartNextVolume(started); s != Status::Ok) return s;
    }
    if (!started) {
      // Staying in this volume: it grows beyond the volume size, and the next
      // file is measured against the whole size again.
      int64_t end = dos::Size(newCopy.handle);
      if (end < 0 || !dos::Seek(newCopy.handle, end)) return Broken(Status::ReadFailed);
    }
    return Status::Ok;
  }

  // What the entry written took from the volume.
  void Took(const EntryHeader& entry) {
    if (options.volumeSize) volumeFree = impl::RoomAfter(volumeFree, entry);
  }

  // The moment the work on an entry begins, read only for an observer to
  // hear of it.
  std::optional<uint32_t> Began() const {
    if (observer == nullptr) return std::nullopt;
    return ClockMs();
  }

  Status Comment(const AddOptions& o, std::optional<ShortString>& comment) {
    if (!o.comment) return Status::Ok;
    comment = impl::ToShortString(*o.comment);
    return comment ? Status::Ok : Status::InvalidArgument;
  }

  // The source and the stored name of a file AddFile (cp866: AddFileCp866)
  // is given; either missing when it cannot be used.
  static void SourceOf(bool cp866, std::string_view path,
                       const std::optional<std::string>& storedName,
                       std::optional<ShortString>& source, std::optional<ShortString>& stored) {
    if (!cp866) {
      source = impl::ToDosPath(path);
      stored = storedName ? StoredNameOf(impl::ToDosPath(*storedName), false)
                          : StoredNameOf(source, true);
      return;
    }
    source = Cp866Text(path);
    stored.reset();
    if (!storedName) {
      stored = StoredNameOf(source, true);
    } else if (std::optional<ShortString> given = Cp866Text(*storedName);
               given && IsSafeEntryName(given->view())) {
      // Taken as given: an old entry's name keeps its letter case.
      stored = given;
    }
  }

  Status AddFile(bool cp866, std::string_view path, const AddOptions& o) {
    if (Status s = Usable(); s != Status::Ok) return s;
    std::optional<ShortString> source, stored;
    SourceOf(cp866, path, o.storedName, source, stored);
    return AddSource(source, stored, o);
  }

  Status Plan(bool cp866, const std::vector<PlannedFile>& files) {
    if (Status s = Usable(); s != Status::Ok) return s;
    if (options.ahead.workers < 2) return Status::Ok;
    std::vector<FileToAdd> planned;
    Status result = Status::Ok;
    for (const PlannedFile& file : files) {
      std::optional<ShortString> source, stored;
      SourceOf(cp866, file.path, file.storedName, source, stored);
      if (!source || !stored) {
        result = Status::InvalidArgument;
        break;
      }
      planned.push_back(FileToAdd{*source, *stored});
    }
    if (planned.empty()) return result;
    if (!ahead) ahead = std::make_unique<CodingAhead>(options.ahead.workers);
    ahead->Plan(planned);
    return result;
  }

  // Adds the disk file `source` under `stored` (either missing: the
  // argument could not be used).
  Status AddSource(const std::optional<ShortString>& source,
                   const std::optional<ShortString>& stored, const AddOptions& o) {
    std::optional<ShortString> comment;
    if (!source || !stored || Comment(o, comment) != Status::Ok) return Status::InvalidArgument;
    if (ahead && ahead->IsNext(source->view(), stored->view())) {
      int32_t size = 0;
      if (ahead->MeasureNext(size) == ArchiveResult::Ok) return AddAhead(size, comment, o);
      // Not opened: let go of it, and fail as the file opened now fails.
      EntryHeader unopened;
      impl::ObserverBridge unheard(nullptr);
      ahead->AddNext(newCopy.handle, unopened, key, unheard);
    } else {
      // The plan was left: its files are coded in their turn.
      ahead.reset();
    }
    // The source is opened once: measured for the room in the volume, then
    // coded from the same handle, with its attributes, date and time as they
    // are once any volume question is answered.
    impl::OwnedHandle file(dos::OpenRead(source->view()));
    if (file.get() == dos::NoHandle) return Status::NotFound;
    const int64_t size = dos::Size(file.get());
    if (size < 0) return Status::ReadFailed;
    if (size > 0x7FFFFFFF) return Status::TooLarge;
    if (Status s = MakeRoom(size, o); s != Status::Ok) return s;
    impl::ObserverBridge bridge(observer);
    bridge.PrepareEntry(comment, info.volume, dos::Position(newCopy.handle));
    bridge.PrepareStart(o.replacing, Began());
    EntryHeader entry;
    entry.name = *stored;
    uint8_t attributes = 0;
    dos::GetAttributes(source->view(), attributes);
    entry.attributes = attributes;
    uint32_t fileTime = 0;
    dos::GetFileTime(file.get(), fileTime);
    entry.fileTime = fileTime;
    const EntryWriting how{*encoder, key, bridge};
    writing = true;
    ArchiveResult r = AddEntryFromHandle(newCopy.handle, file.get(),
                                         SourceDirectoryText(source->view()), entry, how);
    writing = false;
    if (r != ArchiveResult::Ok) return Broken(impl::StatusOf(r));
    Took(entry);
    return Status::Ok;
  }

  // Adds the next planned file, of `size` bytes, as its worker coded it.
  Status AddAhead(int32_t size, const std::optional<ShortString>& comment, const AddOptions& o) {
    if (Status s = MakeRoom(size, o); s != Status::Ok) return s;
    impl::ObserverBridge bridge(observer);
    bridge.PrepareEntry(comment, info.volume, dos::Position(newCopy.handle));
    // The worker's start is told by the coding itself.
    bridge.PrepareStart(o.replacing, std::nullopt);
    EntryHeader entry;
    writing = true;
    ArchiveResult r = ahead->AddNext(newCopy.handle, entry, key, bridge);
    writing = false;
    if (r != ArchiveResult::Ok) return Broken(impl::StatusOf(r));
    Took(entry);
    return Status::Ok;
  }

  Status AddData(const void* data, size_t size, const AddOptions& o) {
    if (Status s = Usable(); s != Status::Ok) return s;
    if (!o.storedName || (data == nullptr && size != 0)) return Status::InvalidArgument;
    std::optional<ShortString> stored = StoredNameOf(impl::ToDosPath(*o.storedName), false);
    std::optional<ShortString> comment;
    if (!stored || Comment(o, comment) != Status::Ok) return Status::InvalidArgument;
    if (size > 0x7FFFFFFF) return Status::TooLarge;
    if (Status s = MakeRoom(int64_t(size), o); s != Status::Ok) return s;
    impl::MemorySource bytes(data, size);
    impl::OwnedHandle source(dos::OpenStream(bytes));
    if (source.get() == dos::NoHandle) return Status::ReadFailed;
    impl::ObserverBridge bridge(observer);
    bridge.PrepareEntry(comment, info.volume, dos::Position(newCopy.handle));
    bridge.PrepareStart(o.replacing, Began());
    EntryHeader entry;
    entry.name = *stored;
    entry.attributes = o.attributes;
    entry.fileTime = o.dosTime ? *o.dosTime : impl::DosTimeNow();
    const EntryWriting how{*encoder, key, bridge};
    writing = true;
    ArchiveResult r = AddEntryFromHandle(newCopy.handle, source.get(), "", entry, how);
    writing = false;
    if (r != ArchiveResult::Ok) return Broken(impl::StatusOf(r));
    Took(entry);
    return Status::Ok;
  }

  // Whether the old archive had an entry the new copy left out that was
  // never seen: the old archive is then not empty.
  bool OldHadEntries() {
    if (!updating || !archive.IsOpen()) return false;
    if (oldSeen > 0) return true;
    if (oldEnded) return false;
    Entry entry;
    return NextOld(entry) == Status::Ok;
  }

  // With volumes, the further volumes of an older set under the next names,
  // which a walk over the new set would take for its own; told in `removed`.
  void RemoveOldVolumes(std::vector<DosText>& removed) {
    for (int n = volumeNumber; n <= impl::LastVolumeNumber; ++n) {
      ShortString volume = impl::FurtherVolume(firstName, n);
      if (volume.empty() || !IsKelvoArchive(volume.view()) || !dos::Delete(volume.view())) return;
      removed.push_back(impl::TextOf(volume.view()));
    }
  }

  Status Commit(CommitInfo* result) {
    if (Status s = Usable(); s != Status::Ok) {
      if (s != Status::InvalidArgument) Abandon();
      return s;
    }
    CommitInfo done;
    VolumeFate last{impl::TextOf(archive.name.view())};
    int64_t size = dos::Size(newCopy.handle);
    if (size < 0) {
      Abandon();
      return Status::ReadFailed;
    }
    if (size > int64_t(ArchiveHeaderSize)) {
      archive.Close();
      newCopy.Close();
      old.Close();
      if (dos::Replace(newCopy.name.view(), archive.name.view())) {
        done.fate = Fate::Replaced;
        if (options.volumeSize && keptApart.empty()) RemoveOldVolumes(done.oldVolumesRemoved);
      } else {
        done.fate = Fate::KeptApart;
        if (keptApart.empty()) keptApart = newCopy.name;
      }
    } else {
      // No entry: the new copy goes, and with it the old archive when every
      // entry of that was left out.
      const bool oldGoes = oldKept == 0 && OldHadEntries();
      archive.Close();
      newCopy.Close();
      old.Close();
      dos::DeleteOwnNew(newCopy.name.view());
      newCopyMade = false;
      done.fate = Fate::Removed;
      if (oldGoes && dos::Delete(archive.name.view())) done.fate = Fate::RemovedWithOld;
    }
    last.fate = done.fate;
    if (done.fate == Fate::KeptApart) last.keptAs = impl::TextOf(newCopy.name.view());
    done.volumes = std::move(fates);
    done.volumes.push_back(std::move(last));
    if (!keptApart.empty()) {
      done.fate = Fate::KeptApart;
      done.keptAs = impl::TextOf(keptApart.view());
    }
    GiveUp();
    if (result != nullptr) *result = done;
    return Status::Ok;
  }
};

Writer::Writer() : impl_(std::make_unique<Impl>()) {}
Writer::~Writer() = default;
Writer::Writer(Writer&&) noexcept = default;
Writer& Writer::operator=(Writer&& other) noexcept {
  if (this != &other) impl_ = std::move(other.impl_);
  return *this;
}

void Writer::SetObserver(Observer* observer) { impl_->observer = observer; }

Status Writer::Create(std::string_view path, const WriteOptions& options) {
  return impl::Guarded([&]() -> Status {
    Status s = impl_->Begin(path, options, false);
    if (s != Status::Ok) impl_->Abandon();
    return s;
  });
}

Status Writer::Update(std::string_view path, const WriteOptions& options) {
  return impl::Guarded([&]() -> Status {
    Status s = impl_->Begin(path, options, true);
    if (s != Status::Ok) impl_->Abandon();
    return s;
  });
}

Status Writer::CreateCp866(std::string_view path, const WriteOptions& options) {
  return impl::Guarded([&]() -> Status {
    Status s = impl_->BeginCp866(path, options, false);
    if (s != Status::Ok) impl_->Abandon();
    return s;
  });
}

Status Writer::UpdateCp866(std::string_view path, const WriteOptions& options) {
  return impl::Guarded([&]() -> Status {
    Status s = impl_->BeginCp866(path, options, true);
    if (s != Status::Ok) impl_->Abandon();
    return s;
  });
}

Status Writer::NextOld(Entry& entry) {
  return impl::Guarded([&] { return impl_->NextOld(entry); });
}

Status Writer::KeepOld() {
  return impl_->Writing([&] { return impl_->KeepOld(); });
}

Status Writer::RewindOld() {
  return impl::Guarded([&] { return impl_->RewindOld(); });
}

Status Writer::OpenNewCopy(Reader& reader, const ReadOptions& options) const {
  return impl::Guarded([&] { return impl_->OpenNewCopy(reader, options); });
}

Status Writer::AddFile(std::string_view path, const AddOptions& options) {
  return impl_->Writing([&] { return impl_->AddFile(false, path, options); });
}

Status Writer::AddFileCp866(std::string_view path, const AddOptions& options) {
  return impl_->Writing([&] { return impl_->AddFile(true, path, options); });
}

Status Writer::Plan(const std::vector<PlannedFile>& files) {
  return impl::Guarded([&] { return impl_->Plan(false, files); });
}

Status Writer::PlanCp866(const std::vector<PlannedFile>& files) {
  return impl::Guarded([&] { return impl_->Plan(true, files); });
}

Status Writer::AddData(const void* data, size_t size, const AddOptions& options) {
  return impl_->Writing([&] { return impl_->AddData(data, size, options); });
}

Status Writer::Commit(CommitInfo* info) {
  return impl::Guarded([&] { return impl_->Commit(info); });
}

void Writer::Abandon() {
  impl::Guarded([&] {
    impl_->Abandon();
    return Status::Ok;
  });
}

const ArchiveInfo& Writer::Archive() const { return impl_->info; }

DosText Writer::NewCopyName() const { return impl::TextOf(impl_->newCopy.name.view()); }

const std::vector<VolumeFate>& Writer::FinishedVolumes() const { return impl_->fates; }

}  // namespace kelvo::api
