// The reader: an archive (a file, a volume set, or bytes in memory) walked
// entry by entry, each entry found again by its place when it is tested or
// restored.
#include <cstring>
#include <memory>
#include <vector>

#include "archive/archive_header.h"
#include "archive/entry_decode.h"
#include "archive/entry_header.h"
#include "kelvo/reader.hpp"
#include "lib/entries.h"
#include "lib/file_extraction.h"
#include "lib/observer_bridge.h"
#include "lib/read_ahead.h"
#include "lib/results.h"
#include "lib/streams.h"
#include "lib/text.h"
#include "lib/volume_names.h"
#include "select/elapsed.h"
#include "select/names.h"

namespace kelvo::api {

Sink::~Sink() = default;
bool Sink::Full() const { return false; }
ScratchMaker::~ScratchMaker() = default;

struct Reader::Impl {
  Observer* observer = nullptr;
  ReadOptions options;
  uint16_t key = 0;
  // An archive in memory and the handle it is read through.
  std::unique_ptr<impl::MemorySource> memory;
  // The volume open now (for an archive in memory, its stream handle).
  BoundFile file{ShortString(), dos::NoHandle};
  ArchiveInfo info;
  std::vector<ShortString> volumes;  // the names of the volumes met, by number
  int64_t next = 0;                  // where the next entry header is
  bool ended = false;
  std::unique_ptr<DensedDecoder> decoder;
  // The entry Next gave last: where it is, where its data begins, and its
  // header as Next read it, so that testing or restoring it right after
  // reads no header again.
  struct Found {
    bool valid = false;
    int volume = 0;
    uint64_t headerOffset = 0;
    int64_t dataOffset = 0;
    EntryHeader header;
  } found;

  // The archive this reader holds as a writer would (heldForRewrite).
  std::optional<dos::FileId> held;

  // The reading ahead in the volume open now (ReadOptions::ahead), made by
  // the first Next there; `alone` once it has stopped at an entry whose
  // data it could not pass, after which the volume is read without it.
  std::unique_ptr<impl::ReadAheadEngine> ahead;
  bool alone = false;

  ~Impl() { Close(); }
  // Gives up the archive held for its rewrite, unless a writer of the
  // process has claimed it meanwhile (it then holds it by the same lock).
  void Release() {
    if (!held) return;
    const ShortString& name = volumes.empty() ? file.name : volumes.front();
    if (dos::ClaimName(name.view())) {
      dos::UnclaimName(name.view());
      dos::ReleaseLock(*held);
    }
    held.reset();
  }
  void Close() {
    ahead.reset();
    alone = false;
    file.Close();
    Release();
    memory.reset();
    volumes.clear();
    info = ArchiveInfo{};
    ended = false;
    found.valid = false;
  }
  bool IsOpen() const { return file.IsOpen(); }

  // The key of the archive just opened: none behind a self-extractor.
  Status Begin(const ArchiveHeader& header, int volume) {
    info = impl::InfoOf(header, volume);
    next = dos::Position(file.handle);
    if (next < 0) return Status::ReadFailed;
    ended = false;
    key = 0;
    if (header.selfExtracting) return Status::Ok;
    if (options.key) {
      key = *options.key;
    } else if (options.password) {
      std::optional<uint16_t> k = impl::KeyOf(*options.password);
      if (!k) return Status::InvalidArgument;
      key = *k;
    }
    return Status::Ok;
  }

  Status OpenVolume(const ShortString& name, int volume) {
    ahead.reset();
    alone = false;
    file.Close();
    file.name = name;
    ArchiveHeader header;
    const bool rewrite = options.heldForRewrite && volume == 0;
    // Held before (by a writer of the process): not this reader's to give up.
    const bool heldBefore = rewrite && dos::HoldsFile(name.view());
    ArchiveResult r = OpenArchive(file, header, rewrite ? ArchiveAccess::Write : ArchiveAccess::Read);
    if (rewrite && !heldBefore) {
      dos::FileId id;
      if (dos::HoldsFile(name.view()) && dos::IdentifyFile(name.view(), id)) held = id;
    }
    if (r != ArchiveResult::Ok) {
      file.Close();
      return impl::StatusOf(r);
    }
    return Begin(header, volume);
  }

  // The archive file `name`, the first of its set.
  Status OpenFirst(const ShortString& name, const ReadOptions& given) {
    options = given;
    if (Status s = OpenVolume(name, 0); s != Status::Ok) {
      Close();
      return s;
    }
    volumes.push_back(name);
    return Status::Ok;
  }

  // Goes on with the next volume of the set; End when there is none.
  Status NextVolume() {
    int n = info.volume + 1;
    if (n > impl::LastVolumeNumber) return Status::End;
    ShortString name = impl::FurtherVolume(volumes.front(), n);
    if (name.empty()) return Status::End;
    Answer answer = observer != nullptr ? observer->NextVolume(impl::TextOf(name.view()))
                                        : Answer::Yes;
    if (answer == Answer::Stop) return Status::Stopped;
    if (answer == Answer::No) return Status::End;
    uint8_t attributes = 0;
    if (!dos::GetAttributes(name.view(), attributes) || (attributes & dos::AttrDirectory))
      return Status::End;
    if (Status s = OpenVolume(name, n); s != Status::Ok) return s;
    volumes.push_back(name);
    if (observer != nullptr) observer->VolumeOpened(info);
    return Status::Ok;
  }

  // Whether the volume open now is read ahead.
  bool ReadsAhead() const { return options.ahead.workers > 0 && !memory && !alone; }

  Status Next(Entry& entry) {
    if (!IsOpen()) return Status::InvalidArgument;
    if (alone) ahead.reset();
    while (!ended) {
      EntryHeader header;
      ArchiveResult r = ArchiveResult::End;
      if (ReadsAhead()) {
        if (!ahead) {
          if (!dos::Seek(file.handle, next)) return Status::ReadFailed;
          ahead = std::make_unique<impl::ReadAheadEngine>(options.ahead, file.handle,
                                                          info.volume, key);
        }
        int64_t headerOffset = 0;
        int64_t data = 0;
        Status s = ahead->Next(header, headerOffset, data);
        if (s == Status::Ok) {
          entry = impl::EntryOf(header, info.volume, headerOffset);
          found = Found{true, info.volume, uint64_t(headerOffset), data, header};
          next = data + header.packedSize;
          alone = ahead->Exhausted();
          return Status::Ok;
        }
        if (s != Status::End) return s;
        ahead.reset();
        alone = true;
      } else {
        if (!dos::Seek(file.handle, next)) return Status::ReadFailed;
        r = ReadEntryHeader(file.handle, header);
      }
      if (r == ArchiveResult::Ok) {
        int64_t data = dos::Position(file.handle);
        if (data < 0) return Status::ReadFailed;
        entry = impl::EntryOf(header, info.volume, next);
        found = Found{true, info.volume, uint64_t(next), data, header};
        next = data + header.packedSize;
        return Status::Ok;
      }
      if (r != ArchiveResult::End) return impl::StatusOf(r);
      if (!options.followVolumes || memory) {
        ended = true;
        break;
      }
      Status s = NextVolume();
      if (s == Status::End) ended = true;
      else if (s != Status::Ok) return s;
    }
    return Status::End;
  }

  DensedDecoder& Decoder() {
    if (!decoder) decoder = std::make_unique<DensedDecoder>();
    return *decoder;
  }

  // Whether the entry is the one Next gave last, in the volume open now.
  bool IsFound(const Entry& entry) const {
    return found.valid && entry.volume == found.volume && entry.volume == info.volume &&
           entry.headerOffset == found.headerOffset &&
           found.header.name.view() == entry.name.bytes &&
           uint32_t(found.header.packedSize) == entry.packedSize;
  }

  // The handle of the entry's volume, positioned at its first data byte,
  // with its header: as Next read it for the entry it gave last, read again
  // for any other. `other` holds a volume that is not the one open now.
  Status Locate(const Entry& entry, BoundFile& other, dos::Handle& handle, EntryHeader& header,
                uint16_t& entryKey) {
    if (!IsOpen() || entry.volume < 0 || size_t(entry.volume) >= volumes.size())
      return Status::InvalidArgument;
    handle = file.handle;
    entryKey = key;
    if (IsFound(entry)) {
      header = found.header;
      return dos::Seek(handle, found.dataOffset) ? Status::Ok : Status::ReadFailed;
    }
    if (entry.volume != info.volume) {
      other.name = volumes[size_t(entry.volume)];
      ArchiveHeader h;
      ArchiveResult r = OpenArchive(other, h, ArchiveAccess::Read);
      if (r != ArchiveResult::Ok) return impl::StatusOf(r);
      handle = other.handle;
      if (h.selfExtracting) entryKey = 0;
    }
    if (!dos::Seek(handle, int64_t(entry.headerOffset))) return Status::ReadFailed;
    ArchiveResult r = ReadEntryHeader(handle, header);
    if (r == ArchiveResult::End) return Status::InvalidArgument;
    if (r != ArchiveResult::Ok) return impl::StatusOf(r);
    // The entry must be the one this reader found there.
    if (header.name.view() != entry.name.bytes || uint32_t(header.packedSize) != entry.packedSize)
      return Status::InvalidArgument;
    return Status::Ok;
  }

  // What a restore tells of the entry besides its status.
  struct Verdict {
    EntryOutcome outcome = EntryOutcome::Good;
    bool checkAgrees = true;
    bool badCodeLengthCode = false;
  };

  template <typename Restore>
  EntryResult Run(const Entry& entry, Restore restore) {
    EntryResult result;
    result.status = impl::Guarded([&]() -> Status {
      // The clock is read only for an observer to hear of it.
      const uint32_t began = observer != nullptr ? ClockMs() : 0;
      BoundFile other{ShortString(), dos::NoHandle};
      dos::Handle handle = dos::NoHandle;
      EntryHeader header;
      uint16_t entryKey = 0;
      Status s = Locate(entry, other, handle, header, entryKey);
      if (s == Status::Ok) {
        if (observer != nullptr) {
          observer->ReadingStarted(entry);
          observer->WorkBeganAt(began);
        }
        impl::ObserverBridge bridge(observer);
        Verdict verdict;
        s = restore(handle, header, entryKey, bridge, verdict);
        if (s == Status::Ok) {
          result.outcome = impl::OutcomeOf(verdict.outcome, entry.garbled);
          result.checkAgrees = verdict.checkAgrees;
          result.badCodeLengthCode = verdict.badCodeLengthCode;
          if (observer != nullptr) observer->EntryRead(entry, result.outcome);
        }
      }
      other.Close();
      return s;
    });
    return result;
  }

  // Restores into `output` (NoHandle: only checks).
  EntryResult Decode(const Entry& entry, dos::Handle output,
                     const BlockDecoding* blocks = nullptr) {
    return Run(entry, [&](dos::Handle handle, const EntryHeader& header, uint16_t entryKey,
                          impl::ObserverBridge& bridge, Verdict& verdict) {
      DecodeResult r =
          DecodeEntryData(handle, header, Decoder(), entryKey, output, bridge, blocks);
      verdict = Verdict{r.outcome, r.checkAgrees, r.result == ArchiveResult::BadCodeLengthCode};
      // A bad code-length code is damage like any other to the library.
      if (verdict.badCodeLengthCode) return Status::Ok;
      return impl::StatusOf(r.result);
    });
  }

  // The result of an entry a worker restored or tested ahead, in its turn:
  // the observer hears what it would have heard then, and the decoder's
  // buffers are left as the entry would have left them.
  EntryResult FromAhead(const Entry& entry, impl::DoneAhead& done) {
    EntryResult result;
    result.status = impl::Guarded([&]() -> Status {
      if (observer != nullptr) {
        observer->ReadingStarted(entry);
        observer->WorkBeganAt(done.startedMs);
        for (const impl::ProgressStep& step : done.shown) {
          if (step.start) {
            observer->ProgressStarted(uint32_t(step.amount));
          } else {
            observer->Progress(step.fraction);
          }
        }
      }
      if (!done.half.empty())
        std::memcpy(Decoder().WorkBuffer() + BlockSize, done.half.data(), done.half.size());
      // As DecodeEntryData judges an entry with data.
      const EntryHeader& header = found.header;
      const bool garbled = (header.flags & FlagGarbled) != 0;
      const bool reportedDamaged = done.damaged || (garbled && header.checkValue != done.computed);
      const bool good = header.checkValue == done.computed;
      const EntryOutcome outcome = reportedDamaged ? EntryOutcome::Damaged
                                   : good          ? EntryOutcome::Good
                                                   : EntryOutcome::CheckError;
      result.outcome = impl::OutcomeOf(outcome, entry.garbled);
      result.checkAgrees = good && !(reportedDamaged && garbled);
      if (observer != nullptr) observer->EntryRead(entry, result.outcome);
      return Status::Ok;
    });
    return result;
  }

  // Tests (out: nullptr) or restores the entry into the program's file,
  // with what the reading ahead did for it when it is the entry Next gave
  // last; otherwise now, into a file the program's ScratchMaker makes.
  EntryResult Turn(const Entry& entry, std::unique_ptr<FileSink>* out) {
    const bool testing = out == nullptr;
    const BlockDecoding* blocks = nullptr;
    std::optional<impl::DoneAhead> done;
    if (ahead && IsFound(entry)) {
      Status s = impl::Guarded([&] {
        blocks = ahead->BlocksFor();
        done = ahead->Take(testing);
        return Status::Ok;
      });
      if (s != Status::Ok) return EntryResult{s, Outcome::Good};
    }
    if (done) {
      if (out != nullptr) *out = std::move(done->sink);
      return FromAhead(entry, *done);
    }
    if (testing) return Decode(entry, dos::NoHandle, blocks);
    std::unique_ptr<FileSink> sink;
    Status s = impl::Guarded([&] {
      if (options.ahead.scratch != nullptr) sink = options.ahead.scratch->Make(entry);
      return sink ? Status::Ok : Status::WriteFailed;
    });
    if (s != Status::Ok) return EntryResult{s, Outcome::Good};
    impl::SinkOutput output(*sink);
    dos::Handle handle = dos::OpenStream(output);
    if (handle == dos::NoHandle) return EntryResult{Status::ReadFailed, Outcome::Good};
    EntryResult result;
    {
      impl::OwnedHandle owned(handle);
      result = Decode(entry, handle, blocks);
    }
    *out = std::move(sink);
    return result;
  }

  EntryResult IntoFile(const Entry& entry, const impl::FileTarget& target,
                       const ExtractOptions& options) {
    return Run(entry, [&](dos::Handle handle, const EntryHeader& header, uint16_t entryKey,
                          impl::ObserverBridge& bridge, Verdict& verdict) {
      impl::FileExtraction r =
          impl::ExtractIntoFile(handle, header, Decoder(), entryKey, bridge, target, options);
      verdict = Verdict{r.outcome, r.checkAgrees, r.badCodeLengthCode};
      return r.status;
    });
  }
};

Reader::Reader() : impl_(std::make_unique<Impl>()) {}
Reader::~Reader() = default;
Reader::Reader(Reader&&) noexcept = default;
Reader& Reader::operator=(Reader&&) noexcept = default;

Status Reader::Open(std::string_view path, const ReadOptions& options) {
  return impl::Guarded([&]() -> Status {
    impl_->Close();
    std::optional<ShortString> name = impl::ToDosPath(path);
    if (!name) return Status::InvalidArgument;
    return impl_->OpenFirst(*name, options);
  });
}

Status Reader::OpenCp866(std::string_view path, const ReadOptions& options) {
  return impl::Guarded([&]() -> Status {
    impl_->Close();
    if (path.empty() || path.size() > ShortString::Capacity ||
        path.find('\0') != std::string_view::npos)
      return Status::InvalidArgument;
    return impl_->OpenFirst(ShortString(path), options);
  });
}

Status Reader::OpenMemory(const void* data, size_t size, const ReadOptions& options) {
  return impl::Guarded([&]() -> Status {
    impl_->Close();
    if (data == nullptr && size != 0) return Status::InvalidArgument;
    impl_->options = options;
    impl_->memory = std::make_unique<impl::MemorySource>(data, size);
    impl_->file.handle = dos::OpenStream(*impl_->memory);
    if (impl_->file.handle == dos::NoHandle) {
      impl_->Close();
      return Status::ReadFailed;
    }
    ArchiveHeader header;
    ArchiveResult r = ReadArchiveHeader(impl_->file.handle, header);
    Status s = r == ArchiveResult::Ok ? impl_->Begin(header, 0) : impl::StatusOf(r);
    if (s != Status::Ok) {
      impl_->Close();
      return s;
    }
    impl_->volumes.push_back(ShortString());
    return Status::Ok;
  });
}

void Reader::Close() { impl_->Close(); }
bool Reader::IsOpen() const { return impl_->IsOpen(); }
const ArchiveInfo& Reader::Archive() const { return impl_->info; }
void Reader::SetObserver(Observer* observer) { impl_->observer = observer; }

Status Reader::Next(Entry& entry) {
  return impl::Guarded([&] { return impl_->Next(entry); });
}

EntryResult Reader::Test(const Entry& entry) { return impl_->Turn(entry, nullptr); }

EntryResult Reader::Extract(const Entry& entry, std::vector<uint8_t>& data) {
  data.clear();
  impl::VectorSink sink(data);
  return Extract(entry, sink);
}

EntryResult Reader::Extract(const Entry& entry, Sink& sink) {
  impl::SinkOutput output(sink);
  dos::Handle handle = dos::OpenStream(output);
  if (handle == dos::NoHandle) return EntryResult{Status::ReadFailed, Outcome::Good};
  impl::OwnedHandle owned(handle);
  return impl_->Decode(entry, handle);
}

EntryResult Reader::Extract(const Entry& entry, std::unique_ptr<FileSink>& out) {
  out.reset();
  return impl_->Turn(entry, &out);
}

bool Reader::LookedAhead(const Entry& entry) {
  return impl_->ahead && impl_->IsFound(entry) && impl_->ahead->LookedAhead();
}

void Reader::DirectoriesMade() {
  if (impl_->ahead) impl_->ahead->DirectoriesMade();
}

EntryResult Reader::ExtractToFile(const Entry& entry, std::string_view path,
                                  const ExtractOptions& options) {
  std::optional<ShortString> name = impl::ToDosPath(path);
  if (!name) return EntryResult{Status::InvalidArgument, Outcome::Good};
  // The directory the path names, as given (links and all), and the file in
  // it.
  impl::FileTarget target{ShortString("."), *name, false};
  size_t cut = name->view().find_last_of("\\:");
  if (cut != std::string_view::npos) {
    target.base = name->Left(cut + 1);
    target.name = name->Mid(cut + 1);
  }
  if (target.name.empty()) return EntryResult{Status::InvalidArgument, Outcome::Good};
  return impl_->IntoFile(entry, target, options);
}

EntryResult Reader::ExtractUnder(const Entry& entry, std::string_view directory,
                                 const ExtractOptions& options) {
  std::optional<ShortString> base = impl::ToDosPath(directory);
  if (!base) return EntryResult{Status::InvalidArgument, Outcome::Good};
  // The entry's name is found again from its header: that is what is
  // restored.
  impl::FileTarget target{*base, ShortString(entry.name.bytes), true};
  return impl_->IntoFile(entry, target, options);
}

}  // namespace kelvo::api
