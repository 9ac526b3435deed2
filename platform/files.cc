// File services: open, create, read, write, seek, close, delete, rename,
// and the packed date/time of an open file (directories are made in
// platform/no_links.cc). Handles are host file descriptors; the devices CON
// and NUL get handles too.
//
// A stream handle (platform/stream_file.h) has a descriptor of its own only
// for its number: every service it has goes to its StreamFile.
//
// The table of handles is shared by every thread: it is filled and emptied
// under a mutex, and looked up without it (through an index by number). A
// handle itself is used by one thread at a time.
//
// Reads of regular files go through a read-ahead buffer per handle, so that
// the many small reads and seeks of an archive walk (entry headers, block
// length words, skips over entry data) cost few system calls. A seek inside
// the buffer moves only within it; a write, to this handle or to another
// one on the same file, drops what was read ahead first.
//
// The table of handles is shared by the threads of a run and guarded by a
// lock; what a handle keeps (its position, what it read ahead) belongs to
// the one thread that uses the handle, and handles on one file that is
// written are used by one thread.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <utility>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/console_device.h"
#include "platform/cp866.h"
#include "platform/dir_listing.h"
#include "platform/dos.h"
#include "platform/host_files.h"
#include "platform/host_names.h"
#include "platform/stream_file.h"

namespace kelvo::dos {
namespace {

// The first fill after an open or a seek is small (a walk that skips from
// header to header reads little of each place); sequential reads double it
// up to the large size. Reads of at least the large size bypass the buffer.
constexpr size_t SmallFill = 4096;
constexpr size_t LargeFill = 65536;

struct HandleInfo {
  host::Device device = host::Device::None;
  bool timePending = false;  // a date/time to stamp when the file is closed
  bool writtenSinceStamp = false;  // written to after it was stamped
  uint32_t packedTime = 0;
  int64_t stampSeconds = 0;  // packedTime as the host's time
  // Identity of a regular file, to find the other handles on it.
  dev_t fileDevice = 0;
  ino_t fileInode = 0;
  // The descriptor's own offset. The buffer holds the bytes just before it:
  // [offset - aheadLength, offset), and the handle's position is
  // offset - aheadLength + aheadUsed.
  int64_t offset = 0;
  std::unique_ptr<char[]> ahead;
  size_t aheadLength = 0;
  size_t aheadUsed = 0;
  size_t nextFill = SmallFill;
  StreamFile* stream = nullptr;  // a stream handle's file

  // A view (OpenView): its position is its own, and every read names it
  // (pread), so that it never moves the descriptor it shares.
  bool view = false;

  bool Regular() const { return device == host::Device::None && stream == nullptr; }
  int64_t LogicalPosition() const { return offset - int64_t(aheadLength) + int64_t(aheadUsed); }
};

// The table and its lock: an entry stays where it is until its handle is
// closed, so a pointer to it may be kept without the lock.
std::map<int, HandleInfo>& Handles() {
  static auto* handles = new std::map<int, HandleInfo>;
  return *handles;
}

// The handles of each regular file by its identity (device, inode), under
// the same lock: a write looks only at the other handles on its own file.
using FileKey = std::pair<dev_t, ino_t>;
std::multimap<FileKey, int>& HandlesOfFiles() {
  static auto* files = new std::multimap<FileKey, int>;
  return *files;
}

// The entries of the handles numbered below kDirectHandles, by number, for
// the lookups that every read, write and seek makes: set under the lock,
// read without it (a handle is used by one thread at a time, and only
// between its opening and its closing).
constexpr int kDirectHandles = 4096;
std::atomic<HandleInfo*>* DirectHandles() {
  static auto* direct = new std::atomic<HandleInfo*>[kDirectHandles]();
  return direct;
}

// Puts the handle `fd` (given `info`) into the table, in the place of one
// of the same number that was left there, and into the index of its file.
// Under the lock.
void Enter(int fd, HandleInfo info) {
  auto& handles = Handles();
  auto& files = HandlesOfFiles();
  auto [it, added] = handles.try_emplace(fd);
  if (!added) {
    auto [first, last] = files.equal_range({it->second.fileDevice, it->second.fileInode});
    for (auto f = first; f != last; ++f)
      if (f->second == fd) {
        files.erase(f);
        break;
      }
  }
  it->second = std::move(info);
  if (it->second.Regular()) files.emplace(FileKey{it->second.fileDevice, it->second.fileInode}, fd);
  if (fd < kDirectHandles) DirectHandles()[fd].store(&it->second, std::memory_order_release);
}

// Takes the handle `fd` out of the table and the index. Under the lock.
void Leave(int fd) {
  auto it = Handles().find(fd);
  if (it == Handles().end()) return;
  auto& files = HandlesOfFiles();
  auto [first, last] = files.equal_range({it->second.fileDevice, it->second.fileInode});
  for (auto f = first; f != last; ++f)
    if (f->second == fd) {
      files.erase(f);
      break;
    }
  if (fd < kDirectHandles) DirectHandles()[fd].store(nullptr, std::memory_order_release);
  Handles().erase(it);
}

std::mutex& HandlesLock() {
  static auto* lock = new std::mutex;
  return *lock;
}

// The entry of a handle; it stays where it is until that handle is closed.
HandleInfo* Find(Handle h) {
  if (h >= 0 && h < kDirectHandles) return DirectHandles()[h].load(std::memory_order_acquire);
  std::lock_guard<std::mutex> hold(HandlesLock());
  auto it = Handles().find(h);
  return it == Handles().end() ? nullptr : &it->second;
}

Handle Register(int fd, host::Device device, StreamFile* stream = nullptr) {
  if (fd < 0) return NoHandle;
  HandleInfo info;
  info.device = device;
  info.stream = stream;
  struct stat st;
  if (device == host::Device::None && stream == nullptr && fstat(fd, &st) == 0) {
    info.fileDevice = st.st_dev;
    info.fileInode = st.st_ino;
  }
  std::lock_guard<std::mutex> hold(HandlesLock());
  Enter(fd, std::move(info));
  return fd;
}

// Forgets what was read ahead and moves the descriptor to position. False
// when it cannot be moved there.
bool MoveDescriptor(Handle h, HandleInfo& info, int64_t position) {
  info.aheadLength = info.aheadUsed = 0;
  info.nextFill = SmallFill;
  if (info.view) {
    info.offset = position;
    return true;
  }
  if (lseek(h, static_cast<off_t>(position), SEEK_SET) != static_cast<off_t>(position)) {
    info.offset = lseek(h, 0, SEEK_CUR);
    return false;
  }
  info.offset = position;
  return true;
}

// Puts the descriptor back at the handle's position and forgets what was
// read ahead. False when the descriptor cannot be moved there.
bool DropAhead(Handle h, HandleInfo& info) {
  if (info.aheadLength == 0) return true;
  return MoveDescriptor(h, info, info.LogicalPosition());
}

// Before a write to h: no handle on the same file may keep stale bytes.
// False when h itself cannot be put back at its position.
bool DropAheadOfFile(Handle h, HandleInfo& info) {
  bool placed = DropAhead(h, info);
  std::lock_guard<std::mutex> hold(HandlesLock());
  auto [first, last] = HandlesOfFiles().equal_range({info.fileDevice, info.fileInode});
  for (auto f = first; f != last; ++f) {
    if (f->second == h) continue;
    auto other = Handles().find(f->second);
    if (other != Handles().end() && other->second.aheadLength != 0)
      DropAhead(other->first, other->second);
  }
  return placed;
}

// read() of up to n bytes, again after interruptions, until n bytes or the
// end of the file; with a position (not -1), pread() from there. -1 only
// when nothing was read before an error.
long ReadFully(int fd, char* p, size_t n, int64_t position = -1) {
  size_t done = 0;
  while (done < n) {
    ssize_t got = position < 0 ? read(fd, p + done, n - done)
                               : pread(fd, p + done, n - done, off_t(position + int64_t(done)));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return done > 0 ? static_cast<long>(done) : -1;
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  return static_cast<long>(done);
}

Handle OpenDevice(host::Device device) {
  if (device == host::Device::Console)
    return Register(fcntl(host::ConsoleFd(), F_DUPFD_CLOEXEC, 3), device);
  return Register(open("/dev/null", O_RDWR | O_CLOEXEC), device);
}

// A regular file whose owner lacks write permission: DOS refuses to write,
// truncate or delete a read-only file (also for a privileged user).
bool IsReadOnlyFile(const struct stat& st) {
  return S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR);
}

// Opens `path` and keeps the descriptor only when it is a regular file
// (O_NONBLOCK so that a FIFO cannot hang the open).
Handle OpenRegular(const std::string& path, int flags, mode_t mode = 0) {
  int fd = open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, mode);
  if (fd < 0) return NoHandle;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return NoHandle;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return Register(fd, host::Device::None);
}

Handle OpenExisting(std::string_view name, bool writable) {
  host::Device device = host::DeviceOf(name);
  if (device != host::Device::None) return OpenDevice(device);
  std::string path;
  if (!host::HostPath(name, path)) return NoHandle;
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return NoHandle;
  if (writable && IsReadOnlyFile(st)) return NoHandle;
  return OpenRegular(path, writable ? O_RDWR : O_RDONLY);
}

bool ApplySeconds(int fd, int64_t seconds) {
  struct timespec times[2];
  times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(seconds);
  times[0].tv_nsec = times[1].tv_nsec = 0;
  return futimens(fd, times) == 0;
}

// Copies a regular file to a new file on another file system, keeping its
// permissions and modification time; then removes the original.
bool MoveAcross(const std::string& from, const std::string& to) {
  int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  struct stat st;
  if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(in);
    return false;
  }
  int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 07777);
  if (out < 0) {
    close(in);
    return false;
  }
  std::vector<char> buffer(65536);
  bool ok = true;
  for (;;) {
    ssize_t got = read(in, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      ok = got == 0;
      break;
    }
    for (ssize_t done = 0; done < got && ok;) {
      ssize_t put = write(out, buffer.data() + done, static_cast<size_t>(got - done));
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) ok = false;
      else done += put;
    }
    if (!ok) break;
  }
  close(in);
  if (ok) {
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    futimens(out, times);
  }
  if (close(out) != 0) ok = false;
  if (ok && unlink(from.c_str()) != 0) ok = false;
  if (!ok) unlink(to.c_str());
  return ok;
}

}  // namespace

Handle host::AdoptFile(int fd) { return Register(fd, host::Device::None); }

Handle OpenStream(StreamFile& stream) {
  return Register(open("/dev/null", O_RDONLY | O_CLOEXEC), host::Device::None, &stream);
}

Handle OpenRead(std::string_view name) { return OpenExisting(name, false); }

Handle OpenReadWrite(std::string_view name) { return OpenExisting(name, true); }

Handle Create(std::string_view name) {
  host::Device device = host::DeviceOf(name);
  if (device != host::Device::None) return OpenDevice(device);
  std::string path;
  if (!host::HostPath(name, path)) return NoHandle;
  struct stat st;
  if (stat(path.c_str(), &st) == 0 && (!S_ISREG(st.st_mode) || IsReadOnlyFile(st)))
    return NoHandle;
  host::EntryChange change("", path);
  Handle h = OpenRegular(path, O_RDWR | O_CREAT | O_TRUNC, 0666);
  if (h != NoHandle) change.Done();
  return h;
}

long Read(Handle h, void* buffer, size_t n) {
  CheckBreak();
  HandleInfo* info = Find(h);
  if (!info) return -1;
  if (info->stream) return info->stream->Read(buffer, n);
  if (info->device == host::Device::Console) return 0;
  char* p = static_cast<char*>(buffer);
  if (!info->Regular()) return ReadFully(h, p, n);

  size_t done = std::min(n, info->aheadLength - info->aheadUsed);
  if (done != 0) {
    std::memcpy(p, info->ahead.get() + info->aheadUsed, done);
    info->aheadUsed += done;
  }
  if (done == n) return static_cast<long>(done);
  // The buffer is used up: the descriptor is at the handle's position.
  info->aheadLength = info->aheadUsed = 0;
  size_t rest = n - done;
  const int64_t at = info->view ? info->offset : -1;
  if (rest >= LargeFill) {
    long got = ReadFully(h, p + done, rest, at);
    if (got < 0) return done > 0 ? static_cast<long>(done) : -1;
    info->offset += got;
    return static_cast<long>(done + size_t(got));
  }
  if (!info->ahead) info->ahead.reset(new char[LargeFill]);
  size_t fill = std::max(info->nextFill, rest);
  long got = ReadFully(h, info->ahead.get(), fill, at);
  if (got < 0) return done > 0 ? static_cast<long>(done) : -1;
  info->offset += got;
  info->aheadLength = size_t(got);
  info->nextFill = std::min(LargeFill, fill * 2);
  size_t take = std::min(rest, info->aheadLength);
  std::memcpy(p + done, info->ahead.get(), take);
  info->aheadUsed = take;
  return static_cast<long>(done + take);
}

Handle OpenView(Handle h) {
  HandleInfo* info = Find(h);
  if (!info || !info->Regular()) return NoHandle;
  const int64_t position = info->LogicalPosition();
  const dev_t device = info->fileDevice;
  const ino_t inode = info->fileInode;
  int fd = fcntl(h, F_DUPFD_CLOEXEC, 3);
  if (fd < 0) return NoHandle;
  HandleInfo view;
  view.view = true;
  view.offset = position;
  view.fileDevice = device;
  view.fileInode = inode;
  std::lock_guard<std::mutex> hold(HandlesLock());
  Enter(fd, std::move(view));
  return fd;
}

long Write(Handle h, const void* buffer, size_t n) {
  CheckBreak();
  HandleInfo* info = Find(h);
  if (!info) return -1;
  if (info->stream) return info->stream->Write(buffer, n);
  const char* p = static_cast<const char*>(buffer);
  if (info->device == host::Device::Console) {
    WriteConsole(std::string_view(p, n));
    return static_cast<long>(n);
  }
  if (info->view) return -1;
  if (info->Regular() && !DropAheadOfFile(h, *info)) return -1;
  info->writtenSinceStamp = true;
  size_t done = 0;
  while (done < n) {
    ssize_t put = write(h, p + done, n - done);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) {
      // A full disk (or a file grown past its limit) stores fewer bytes.
      if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG || done > 0)
        return static_cast<long>(done);
      return -1;
    }
    if (put == 0) break;
    done += static_cast<size_t>(put);
  }
  if (info->Regular()) info->offset += int64_t(done);
  return static_cast<long>(done);
}

bool Seek(Handle h, int64_t position) {
  HandleInfo* info = Find(h);
  if (!info || position < 0) return false;
  if (info->stream) return info->stream->Seek(position);
  if (info->device != host::Device::None) return true;
  int64_t bufferStart = info->offset - int64_t(info->aheadLength);
  if (info->aheadLength != 0 && position >= bufferStart && position <= info->offset) {
    info->aheadUsed = size_t(position - bufferStart);
    return true;
  }
  return MoveDescriptor(h, *info, position);
}

int64_t Position(Handle h) {
  HandleInfo* info = Find(h);
  if (!info) return -1;
  if (info->stream) return info->stream->Position();
  if (info->device != host::Device::None) return 0;
  return info->LogicalPosition();
}

int64_t Size(Handle h) {
  HandleInfo* info = Find(h);
  if (!info) return -1;
  if (info->stream) return info->stream->Size();
  if (info->device != host::Device::None) return 0;
  struct stat st;
  if (fstat(h, &st) != 0) return -1;
  return st.st_size;
}

bool Close(Handle h) {
  HandleInfo* info = Find(h);
  if (!info) return false;
  bool ok = true;
  // Writes after SetFileTime moved the modification time; stamp it again.
  if (info->timePending && info->writtenSinceStamp) ok = ApplySeconds(h, info->stampSeconds);
  {
    std::lock_guard<std::mutex> hold(HandlesLock());
    Leave(h);
  }
  if (close(h) != 0) ok = false;
  return ok;
}

bool GetFileTime(Handle h, uint32_t& packed) {
  HandleInfo* info = Find(h);
  if (!info || info->stream) return false;
  if (info->timePending) {
    packed = info->packedTime;
    return true;
  }
  struct stat st;
  if (fstat(h, &st) != 0) return false;
  packed = PackTime(st.st_mtime);
  return true;
}

bool SetFileTime(Handle h, uint32_t packed) {
  HandleInfo* info = Find(h);
  if (!info) return false;
  if (info->device != host::Device::None || info->stream) return true;
  // Unpacked once (the local time zone is read for it), stamped again on
  // closing as it is.
  const int64_t seconds = UnpackTime(packed);
  if (!ApplySeconds(h, seconds)) return false;
  info->timePending = true;
  info->writtenSinceStamp = false;
  info->packedTime = packed;
  info->stampSeconds = seconds;
  return true;
}

bool Delete(std::string_view name) {
  if (host::DeviceOf(name) != host::Device::None) return false;
  std::string path;
  if (!host::HostPath(name, path)) return false;
  struct stat st;
  if (lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode) || IsReadOnlyFile(st)) return false;
  host::EntryChange change(path, "");
  if (unlink(path.c_str()) != 0) return false;
  change.Done();
  return true;
}

bool Rename(std::string_view from, std::string_view to) {
  if (host::DeviceOf(from) != host::Device::None || host::DeviceOf(to) != host::Device::None)
    return false;
  std::string source, target;
  if (!host::HostPath(from, source) || !host::HostPath(to, target)) return false;
  return host::RenamePaths(source, std::move(target), to);
}

bool host::RenamePaths(const std::string& source, std::string target, std::string_view to) {
  struct stat sourceStat, targetStat;
  if (lstat(source.c_str(), &sourceStat) != 0) return false;
  if (lstat(target.c_str(), &targetStat) == 0) {
    // Only a change of spelling of the same entry may "replace" it.
    if (sourceStat.st_dev != targetStat.st_dev || sourceStat.st_ino != targetStat.st_ino)
      return false;
    size_t cut = target.find_last_of('/');
    std::string_view given = to;
    size_t givenCut = given.find_last_of("\\/:");
    given = givenCut == std::string_view::npos ? given : given.substr(givenCut + 1);
    std::string leaf = Cp866ToUtf8(given);
    target = cut == std::string::npos ? leaf : target.substr(0, cut + 1) + leaf;
    if (target == source) return true;
  }
  host::EntryChange change(source, target);
  bool moved = rename(source.c_str(), target.c_str()) == 0 ||
               (errno == EXDEV && S_ISREG(sourceStat.st_mode) && MoveAcross(source, target));
  if (moved) change.Done();
  return moved;
}

bool CloseAndDelete(Handle h, std::string_view name) {
  struct stat open, named;
  std::string path;
  bool same = Find(h) != nullptr && Find(h)->Regular() && fstat(h, &open) == 0 &&
              host::HostPath(name, path) && lstat(path.c_str(), &named) == 0 &&
              open.st_dev == named.st_dev && open.st_ino == named.st_ino;
  Close(h);
  return same && Delete(name);
}

}  // namespace kelvo::dos
