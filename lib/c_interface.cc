// The C interface over the C++ one: opaque handles that own a Reader or a
// Writer, the entry they filled last (whose texts the C entry points into),
// and the program's callbacks as an Observer.
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>

#include "kelvo/kelvo.h"
#include "kelvo/kelvo.hpp"
#include "lib/results.h"

using namespace kelvo::api;

namespace {

// Lets a C program drive the C++ Reader and Writer through plain functions. A typical call checks
// its pointers, converts the C options or entry to C++ values, runs the matching method inside
// Guard and casts the Status it gets back. Handles are made in OpenReader and BeginWriter, which
// hand them out only once the open has succeeded. Entries go out through Fill and come back
// through EntryOf, while Finish keeps the result of a test or restore for
// kelvo_reader_last_details. Status, outcome and fate cross the border by number alone, so their C
// and C++ enums must keep equal values.
kelvo_status C(Status status) { return static_cast<kelvo_status>(status); }

// Copies numbers but only points at texts: the name and comment pointers lead into `from` and hold
// only while that Entry lives unchanged. The sizes count the raw bytes, not the UTF-8 forms, which
// are read up to their terminating NUL.
void Fill(const Entry& from, kelvo_entry* to) {
  to->name = from.name.bytes.c_str();
  to->name_size = from.name.bytes.size();
  to->name_utf8 = from.name.utf8.c_str();
  to->comment = from.comment.bytes.c_str();
  to->comment_size = from.comment.bytes.size();
  to->comment_utf8 = from.comment.utf8.c_str();
  to->has_comment = from.hasComment;
  to->original_size = from.originalSize;
  to->packed_size = from.packedSize;
  to->dos_time = from.dosTime;
  to->attributes = from.attributes;
  to->check_value = from.checkValue;
  to->method = from.method;
  to->text = from.text;
  to->garbled = from.garbled;
  to->volume = from.volume;
  to->header_offset = from.headerOffset;
}

// What the reader needs to find an entry again.
Entry EntryOf(const kelvo_entry* from) {
  Entry entry;
  // A null name becomes an empty one and its size is ignored, so a stale name_size beside a null
  // pointer reads nothing. Otherwise name_size bytes are copied, and the caller's name must still
  // be valid at this point.
  entry.name.bytes.assign(from->name != nullptr ? from->name : "", from->name != nullptr ? from->name_size : 0);
  entry.packedSize = from->packed_size;
  entry.originalSize = from->original_size;
  entry.garbled = from->garbled != 0;
  entry.volume = from->volume;
  entry.headerOffset = from->header_offset;
  return entry;
}

// A number that is neither NO nor STOP counts as Yes, so a callback has to return one of those two
// exactly to refuse or to stop.
Answer AnswerOf(int answer) {
  if (answer == KELVO_ANSWER_NO) return Answer::No;
  if (answer == KELVO_ANSWER_STOP) return Answer::Stop;
  return Answer::Yes;
}

// Stands between the C++ side and the program's function pointers. A callback left null is
// skipped, and a question without a callback is answered Yes. The object stays at one address in
// its handle for the handle's whole life, so Set can swap the functions without a new SetObserver.
class Callbacks : public Observer {
 public:
  void Set(const kelvo_callbacks* callbacks) {
    if (callbacks != nullptr) {
      // The struct is copied, so the program may drop its own once Set returns; what `context`
      // points to is not copied and must outlive the callbacks.
      c_ = *callbacks;
    } else {
      // Null takes every callback away again, which brings back the silent defaults.
      c_ = kelvo_callbacks{};
    }
  }
  void ProgressStarted(uint32_t size) override {
    if (c_.progress_started) c_.progress_started(c_.context, size);
  }
  void Progress(double fraction) override {
    if (c_.progress) c_.progress(c_.context, fraction);
  }
  void EntryRead(const Entry& entry, Outcome outcome) override {
    if (!c_.entry_read) return;
    // The C entry is a local whose texts point into `entry`, so the program must copy whatever it
    // wants to keep past the callback.
    kelvo_entry e;
    Fill(entry, &e);
    c_.entry_read(c_.context, &e, static_cast<kelvo_outcome>(outcome));
  }
  Answer NextVolume(const DosText& next) override {
    return c_.next_volume ? AnswerOf(c_.next_volume(c_.context, next.utf8.c_str())) : Answer::Yes;
  }
  void EntryWritten(const Entry& entry) override {
    if (!c_.entry_written) return;
    kelvo_entry e;
    Fill(entry, &e);
    c_.entry_written(c_.context, &e);
  }
  Answer VolumeFull(const ArchiveInfo& finished) override {
    return c_.volume_full ? AnswerOf(c_.volume_full(c_.context, finished.name.utf8.c_str()))
                          : Answer::Yes;
  }

 private:
  kelvo_callbacks c_{};
};

// Null options give the C++ defaults, and a null password leaves the default one in place. Given
// options always set followVolumes, so a zeroed struct turns it off whatever its default is.
ReadOptions ReadOptionsOf(const kelvo_read_options* o) {
  ReadOptions options;
  if (o == nullptr) return options;
  if (o->password != nullptr) options.password = o->password;
  options.followVolumes = o->follow_volumes != 0;
  return options;
}

WriteOptions WriteOptionsOf(const kelvo_write_options* o) {
  WriteOptions options;
  if (o == nullptr) return options;
  if (o->password != nullptr) options.password = o->password;
  options.selfExtracting = o->self_extracting != 0;
  options.stub = o->russian_stub ? StubEdition::Russian : StubEdition::English;
  // The separate has_ flag tells a size of 0 that was really given from one that was not; without
  // the flag volumeSize keeps its default.
  if (o->has_volume_size) options.volumeSize = o->volume_size;
  return options;
}

AddOptions AddOptionsOf(const kelvo_add_options* o) {
  AddOptions options;
  if (o == nullptr) return options;
  if (o->stored_name != nullptr) options.storedName = o->stored_name;
  if (o->comment != nullptr) options.comment = o->comment;
  // As with the volume size, attributes and time of 0 are real values, so only their has_ flags
  // decide whether they replace the defaults.
  if (o->has_attributes) options.attributes = o->attributes;
  if (o->has_dos_time) options.dosTime = o->dos_time;
  return options;
}

// The two flags work in opposite directions: replacing must be asked for, making directories must
// be refused. Flags of 0 thus give replaceExisting false and makeDirectories true.
ExtractOptions ExtractOptionsOf(unsigned flags) {
  ExtractOptions options;
  options.replaceExisting = (flags & KELVO_REPLACE_EXISTING) != 0;
  options.makeDirectories = (flags & KELVO_NO_DIRECTORIES) == 0;
  return options;
}


// Runs `call` (giving a kelvo_status), turning an exception into a status:
// nothing escapes into C.
template <typename Call>
kelvo_status Guard(Call&& call) noexcept {
  // impl::Guarded works in Status, so the C status is cast to it and back, its number unchanged.
  // As Guard is noexcept, an exception that got past Guarded would end the program rather than
  // unwind into C.
  return C(impl::Guarded([&] { return static_cast<Status>(call()); }));
}

}  // namespace

// What a C program holds as its reader. `current` backs the texts of the entry given last, so it
// has to live as long as the handle.
struct kelvo_reader {
  Reader reader;
  Callbacks callbacks;
  Entry current;
  // How the entry last tested or restored with KELVO_OK turned out.
  std::optional<EntryResult> last;
};

struct kelvo_writer {
  Writer writer;
  Callbacks callbacks;
  Entry current;
};

// The functions have C linkage by their declarations in kelvo/kelvo.h.

const char* kelvo_status_name(kelvo_status status) {
  return StatusName(static_cast<Status>(status));
}

const char* kelvo_outcome_name(kelvo_outcome outcome) {
  return OutcomeName(static_cast<Outcome>(outcome));
}

const char* kelvo_version(void) { return LibraryVersion(); }

// Memory from kelvo_reader_extract must come back here, not to the program's own free: on Windows
// the program may use another C runtime with a heap of its own.
void kelvo_free(void* memory) { std::free(memory); }

// ---- Reading ------------------------------------------------------------------

namespace {

// The status of a test or restore, its outcome given back and kept.
kelvo_status Finish(kelvo_reader* reader, const EntryResult& result, kelvo_outcome* outcome) {
  // The outcome is given back even when the status is a failure; a caller that does not want it
  // passes null.
  if (outcome != nullptr) *outcome = static_cast<kelvo_outcome>(result.outcome);
  // A failure clears the kept result, so kelvo_reader_last_details cannot report an earlier
  // entry's details as those of the failed one.
  if (result.status == Status::Ok) reader->last = result;
  else reader->last.reset();
  return C(result.status);
}

}  // namespace

// Shared by the ways to open a reader, which differ only in `open`. *out is null from the start
// and set only at the very end, so after a failed open the caller has nothing to close.
template <typename Open>
kelvo_status OpenReader(kelvo_reader** out, Open open) {
  if (out == nullptr) return KELVO_INVALID_ARGUMENT;
  *out = nullptr;
  return Guard([&] {
    auto* r = new (std::nothrow) kelvo_reader;
    if (r == nullptr) return KELVO_OUT_OF_MEMORY;
    // Set before the open, so that the observer is already in place while it runs. The program has
    // no handle yet and so no callbacks: a question asked during the open is answered Yes.
    r->reader.SetObserver(&r->callbacks);
    kelvo_status s = C(open(r->reader));
    if (s != KELVO_OK) {
      // The caller never sees this handle, so it has to be released here.
      delete r;
      return s;
    }
    *out = r;
    return KELVO_OK;
  });
}

kelvo_status kelvo_reader_open(const char* path, const kelvo_read_options* options,
                               kelvo_reader** reader) {
  if (path == nullptr) return KELVO_INVALID_ARGUMENT;
  return OpenReader(reader, [&](Reader& r) { return r.Open(path, ReadOptionsOf(options)); });
}

kelvo_status kelvo_reader_open_cp866(const char* path, const kelvo_read_options* options,
                                     kelvo_reader** reader) {
  if (path == nullptr) return KELVO_INVALID_ARGUMENT;
  return OpenReader(reader, [&](Reader& r) { return r.OpenCp866(path, ReadOptionsOf(options)); });
}

kelvo_status kelvo_reader_open_memory(const void* data, size_t size,
                                      const kelvo_read_options* options, kelvo_reader** reader) {
  return OpenReader(reader,
                    [&](Reader& r) { return r.OpenMemory(data, size, ReadOptionsOf(options)); });
}

// Closing null does nothing. The texts of entries filled from this reader go with it.
void kelvo_reader_close(kelvo_reader* reader) { delete reader; }

void kelvo_reader_set_callbacks(kelvo_reader* reader, const kelvo_callbacks* callbacks) {
  if (reader != nullptr) reader->callbacks.Set(callbacks);
}

// Fills `entry` only on KELVO_OK; at any other status it is left as it was. Its texts point into
// reader->current, which the next call passes to Next again, so they must be copied to be kept
// beyond that.
kelvo_status kelvo_reader_next(kelvo_reader* reader, kelvo_entry* entry) {
  if (reader == nullptr || entry == nullptr) return KELVO_INVALID_ARGUMENT;
  return Guard([&] {
    Status s = reader->reader.Next(reader->current);
    if (s == Status::Ok) Fill(reader->current, entry);
    return C(s);
  });
}

kelvo_status kelvo_reader_test(kelvo_reader* reader, const kelvo_entry* entry,
                               kelvo_outcome* outcome) {
  if (reader == nullptr || entry == nullptr) return KELVO_INVALID_ARGUMENT;
  // The entry is rebuilt from the caller's struct rather than taken from reader->current, so it
  // need not be the one read last.
  return Guard([&] { return Finish(reader, reader->reader.Test(EntryOf(entry)), outcome); });
}

kelvo_status kelvo_reader_last_details(const kelvo_reader* reader, int* check_agrees,
                                       int* bad_code_length_code) {
  // There are details only after a test or restore that ended with KELVO_OK; before the first one,
  // or after one that failed, the call is refused. Either out pointer may be null.
  if (reader == nullptr || !reader->last) return KELVO_INVALID_ARGUMENT;
  if (check_agrees != nullptr) *check_agrees = reader->last->checkAgrees;
  if (bad_code_length_code != nullptr) *bad_code_length_code = reader->last->badCodeLengthCode;
  return KELVO_OK;
}

namespace {

// Gathers restored bytes in memory of malloc's, for kelvo_free.
class MallocSink : public Sink {
 public:
  // Frees the bytes gathered so far when a restore fails; after Release data_ is null and this
  // does nothing.
  ~MallocSink() override { std::free(data_); }
  bool Write(const uint8_t* data, size_t size) override {
    if (size_ + size > capacity_) {
      // Capacity starts at 4096 and doubles until the new bytes fit, so many small writes cost few
      // reallocations. A first write of 5000 bytes gives 8192; 3000 more still fit, as 8000 is
      // within it; another 1000 make 9000 and raise it to 16384.
      size_t capacity = capacity_ < 4096 ? 4096 : capacity_;
      while (capacity < size_ + size) capacity *= 2;
      void* grown = std::realloc(data_, capacity);
      // realloc leaves the old block alone when it fails, so data_ still owns it and the
      // destructor frees it. That is why the result goes into `grown` first.
      if (grown == nullptr) return false;
      data_ = static_cast<uint8_t*>(grown);
      capacity_ = capacity;
    }
    std::memcpy(data_ + size_, data, size);
    size_ += size;
    return true;
  }
  // Gives the bytes up (never NULL).
  void* Release(size_t& size) {
    // An empty entry may have gathered nothing. One byte is allocated for it so that the caller
    // gets a pointer to free, with a size of 0, and null can stand for lack of memory.
    if (data_ == nullptr) data_ = static_cast<uint8_t*>(std::malloc(1));
    void* released = data_;
    size = size_;
    // The caller owns the block from here on; forgetting it keeps the destructor from freeing it
    // as well.
    data_ = nullptr;
    size_ = capacity_ = 0;
    return released;
  }

 private:
  uint8_t* data_ = nullptr;
  size_t size_ = 0, capacity_ = 0;
};

class FunctionSink : public Sink {
 public:
  FunctionSink(kelvo_write_fn write, void* context) : write_(write), context_(context) {}
  bool Write(const uint8_t* data, size_t size) override {
    // The program's function returns nonzero to go on; 0 becomes false, a failed write.
    return write_(context_, data, size) != 0;
  }

 private:
  kelvo_write_fn write_;
  void* context_;
};

}  // namespace

kelvo_status kelvo_reader_extract(kelvo_reader* reader, const kelvo_entry* entry, void** data,
                                  size_t* size, kelvo_outcome* outcome) {
  if (reader == nullptr || entry == nullptr || data == nullptr || size == nullptr)
    return KELVO_INVALID_ARGUMENT;
  *data = nullptr;
  *size = 0;
  return Guard([&] {
    MallocSink sink;
    kelvo_status s = Finish(reader, reader->reader.Extract(EntryOf(entry), sink), outcome);
    // Leaving here destroys the sink with any partial bytes, and *data and *size stay null and 0.
    // Only the status decides: with KELVO_OK the bytes are handed over whatever the outcome says,
    // so the caller should look at both.
    if (s != KELVO_OK) return s;
    *data = sink.Release(*size);
    if (*data == nullptr) return KELVO_OUT_OF_MEMORY;
    return KELVO_OK;
  });
}

kelvo_status kelvo_reader_extract_to(kelvo_reader* reader, const kelvo_entry* entry,
                                     kelvo_write_fn write, void* context, kelvo_outcome* outcome) {
  if (reader == nullptr || entry == nullptr || write == nullptr) return KELVO_INVALID_ARGUMENT;
  return Guard([&] {
    // `write` gets its bytes while Extract is still running, before the status and outcome are
    // known, so the program must be ready to throw away what it received.
    FunctionSink sink(write, context);
    return Finish(reader, reader->reader.Extract(EntryOf(entry), sink), outcome);
  });
}

kelvo_status kelvo_reader_extract_file(kelvo_reader* reader, const kelvo_entry* entry,
                                       const char* path, unsigned flags, kelvo_outcome* outcome) {
  if (reader == nullptr || entry == nullptr || path == nullptr) return KELVO_INVALID_ARGUMENT;
  return Guard([&] {
    return Finish(reader,
                  reader->reader.ExtractToFile(EntryOf(entry), path, ExtractOptionsOf(flags)),
                  outcome);
  });
}

kelvo_status kelvo_reader_extract_under(kelvo_reader* reader, const kelvo_entry* entry,
                                        const char* directory, unsigned flags,
                                        kelvo_outcome* outcome) {
  if (reader == nullptr || entry == nullptr || directory == nullptr)
    return KELVO_INVALID_ARGUMENT;
  return Guard([&] {
    return Finish(reader,
                  reader->reader.ExtractUnder(EntryOf(entry), directory, ExtractOptionsOf(flags)),
                  outcome);
  });
}

// ---- Writing ------------------------------------------------------------------

template <typename Begin>
kelvo_status BeginWriter(kelvo_writer** out, Begin begin) {
  if (out == nullptr) return KELVO_INVALID_ARGUMENT;
  *out = nullptr;
  return Guard([&] {
    auto* w = new (std::nothrow) kelvo_writer;
    if (w == nullptr) return KELVO_OUT_OF_MEMORY;
    // As for a reader, the observer is in place before the archive is opened, still without any of
    // the program's callbacks.
    w->writer.SetObserver(&w->callbacks);
    kelvo_status s = C(begin(w->writer));
    if (s != KELVO_OK) {
      delete w;
      return s;
    }
    *out = w;
    return KELVO_OK;
  });
}

kelvo_status kelvo_writer_create(const char* path, const kelvo_write_options* options,
                                 kelvo_writer** writer) {
  if (path == nullptr) return KELVO_INVALID_ARGUMENT;
  return BeginWriter(writer, [&](Writer& w) { return w.Create(path, WriteOptionsOf(options)); });
}

kelvo_status kelvo_writer_update(const char* path, const kelvo_write_options* options,
                                 kelvo_writer** writer) {
  if (path == nullptr) return KELVO_INVALID_ARGUMENT;
  return BeginWriter(writer, [&](Writer& w) { return w.Update(path, WriteOptionsOf(options)); });
}

void kelvo_writer_set_callbacks(kelvo_writer* writer, const kelvo_callbacks* callbacks) {
  if (writer != nullptr) writer->callbacks.Set(callbacks);
}

kelvo_status kelvo_writer_next_old(kelvo_writer* writer, kelvo_entry* entry) {
  if (writer == nullptr || entry == nullptr) return KELVO_INVALID_ARGUMENT;
  return Guard([&] {
    Status s = writer->writer.NextOld(writer->current);
    // The texts point into writer->current, apart from any reader's entry, and hold until the next
    // call here passes it to NextOld again.
    if (s == Status::Ok) Fill(writer->current, entry);
    return C(s);
  });
}

// Takes no entry: which one is meant rests on the writer's own state, so the order of calls on the
// handle matters.
kelvo_status kelvo_writer_keep_old(kelvo_writer* writer) {
  if (writer == nullptr) return KELVO_INVALID_ARGUMENT;
  return Guard([&] { return C(writer->writer.KeepOld()); });
}

kelvo_status kelvo_writer_rewind_old(kelvo_writer* writer) {
  if (writer == nullptr) return KELVO_INVALID_ARGUMENT;
  return Guard([&] { return C(writer->writer.RewindOld()); });
}

kelvo_status kelvo_writer_open_new_copy(kelvo_writer* writer, const kelvo_read_options* options,
                                        kelvo_reader** reader) {
  // OpenReader, which otherwise clears *reader, is not reached here, so it is cleared by hand.
  if (writer == nullptr) {
    if (reader != nullptr) *reader = nullptr;
    return KELVO_INVALID_ARGUMENT;
  }
  // The copy is opened into an ordinary kelvo_reader with its own callbacks and entry, which the
  // caller closes separately from the writer.
  return OpenReader(reader, [&](Reader& r) {
    return writer->writer.OpenNewCopy(r, ReadOptionsOf(options));
  });
}

kelvo_status kelvo_writer_add_file(kelvo_writer* writer, const char* path,
                                   const kelvo_add_options* options) {
  if (writer == nullptr || path == nullptr) return KELVO_INVALID_ARGUMENT;
  return Guard([&] { return C(writer->writer.AddFile(path, AddOptionsOf(options))); });
}

kelvo_status kelvo_writer_add_file_cp866(kelvo_writer* writer, const char* path,
                                         const kelvo_add_options* options) {
  if (writer == nullptr || path == nullptr) return KELVO_INVALID_ARGUMENT;
  return Guard([&] { return C(writer->writer.AddFileCp866(path, AddOptionsOf(options))); });
}

kelvo_status kelvo_writer_add_data(kelvo_writer* writer, const void* data, size_t size,
                                   const kelvo_add_options* options) {
  if (writer == nullptr) return KELVO_INVALID_ARGUMENT;
  return Guard([&] { return C(writer->writer.AddData(data, size, AddOptionsOf(options))); });
}

kelvo_status kelvo_writer_commit(kelvo_writer* writer, kelvo_fate* fate) {
  if (writer == nullptr) return KELVO_INVALID_ARGUMENT;
  return Guard([&] {
    CommitInfo info;
    Status s = writer->writer.Commit(&info);
    // The fate is written only on KELVO_OK; otherwise *fate keeps what the caller had in it.
    if (s == Status::Ok && fate != nullptr) *fate = static_cast<kelvo_fate>(info.fate);
    return C(s);
  });
}

kelvo_status kelvo_writer_commit_volumes(kelvo_writer* writer, kelvo_fate* fate,
                                         kelvo_fate* fates, size_t capacity, size_t* count) {
  // A null `fates` is accepted only with a capacity of 0, for a caller that wants just the overall
  // fate or the count.
  if (writer == nullptr || (fates == nullptr && capacity != 0)) return KELVO_INVALID_ARGUMENT;
  return Guard([&] {
    CommitInfo info;
    // The commit happens in this call, whatever the capacity, so it cannot be used to ask for the
    // count first and fetch the fates later.
    Status s = writer->writer.Commit(&info);
    if (s != Status::Ok) return C(s);
    if (fate != nullptr) *fate = static_cast<kelvo_fate>(info.fate);
    // Writes no more than `capacity` fates, while *count gets the full number of volumes. With 3
    // volumes and a capacity of 2, fates[0] and fates[1] are set and *count is 3, which tells the
    // caller that one is left out.
    for (size_t n = 0; n < info.volumes.size() && n < capacity; ++n)
      fates[n] = static_cast<kelvo_fate>(info.volumes[n].fate);
    if (count != nullptr) *count = info.volumes.size();
    return KELVO_OK;
  });
}

void kelvo_writer_close(kelvo_writer* writer) { delete writer; }
