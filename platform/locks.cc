// Locks that keep two runs on one archive apart, and the new files a run
// makes for itself alone. The locks are flock locks, which belong to an open
// file description: the run keeps a descriptor of its own on every file it
// holds, to the end of the run, so that closing and opening the archive's
// handles never gives a lock up (and the file's identity, by which it is
// recognised, cannot pass to another file meanwhile).
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/cp866.h"
#include "platform/dir_listing.h"
#include "platform/dos.h"
#include "platform/host_files.h"
#include "platform/host_names.h"

namespace kelvo::dos {
namespace {

// How often a lock or a name is tried again when another run changes the
// file under it meanwhile; a run that keeps losing gives way as Busy.
constexpr int kTries = 100;

// A file the run holds until ReleaseLocks.
struct Held {
  int fd;  // holds the lock (none where the file system has no locks)
  dev_t device;
  ino_t inode;
  bool created;  // made new by CreateOwnNew
};

struct Registry {
  std::mutex lock;
  std::vector<Held> held;
};

Registry& TheRegistry() {
  static auto* registry = new Registry;
  return *registry;
}

std::atomic<bool> noLocks{false};

// The file the run holds with this identity, or nullptr. Called with the
// registry locked.
const Held* Find(const Registry& r, const struct stat& st) {
  for (const Held& h : r.held)
    if (h.device == st.st_dev && h.inode == st.st_ino) return &h;
  return nullptr;
}

// Whether the run holds the file (and whether it made it).
bool HeldByRun(const struct stat& st, bool* created = nullptr) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> hold(r.lock);
  const Held* h = Find(r, st);
  if (h != nullptr && created != nullptr) *created = h->created;
  return h != nullptr;
}

void Keep(int fd, const struct stat& st, bool created) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> hold(r.lock);
  r.held.push_back(Held{fd, st.st_dev, st.st_ino, created});
}

bool Same(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether `path` names the file `st` describes: by the name itself, or by
// what a link there leads to.
bool Names(const std::string& path, const struct stat& st, bool followLink) {
  struct stat now;
  int got = followLink ? stat(path.c_str(), &now) : lstat(path.c_str(), &now);
  return got == 0 && Same(now, st);
}

enum class Take { Taken, Busy, Unsupported };

Take TryLock(int fd, int how) {
  if (noLocks) return Take::Unsupported;
  while (flock(fd, how | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) return Take::Busy;
    return Take::Unsupported;  // ENOLCK, EOPNOTSUPP, EINVAL: no locks here
  }
  return Take::Taken;
}

// Removes `path` when it still names the file `st` describes.
void RemoveIfStill(const std::string& path, const struct stat& st) {
  if (!Names(path, st, false)) return;
  host::EntryChange change(path, "");
  if (unlink(path.c_str()) == 0) change.Done();
}

// O_CREAT|O_EXCL|O_NOFOLLOW: a new file, never an existing one nor one a
// link at its place leads to.
int CreateExclusive(const std::string& path) {
  host::EntryChange change("", path);
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd >= 0) change.Done();
  return fd;
}

// The new file where the file system has no locks: a name of its own, which
// no other run shares (nor removes, not knowing whether its run still lives).
Handle CreateApart(std::string& name, LockResult& result) {
  result = LockResult::Failed;
  for (int i = 0; i < kTries; ++i) {
    std::string candidate = host::WithPartBeforeExtension(name, "-" + host::UniquePart());
    std::string path;
    if (!host::HostPath(candidate, path)) return NoHandle;
    int fd = CreateExclusive(path);
    if (fd < 0) {
      if (errno == EEXIST || errno == EINTR) continue;
      return NoHandle;
    }
    struct stat st;
    int kept = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (fstat(fd, &st) != 0 || kept < 0) {
      if (kept >= 0) close(kept);
      close(fd);
      unlink(path.c_str());
      return NoHandle;
    }
    Keep(kept, st, true);
    name = candidate;
    result = LockResult::Unsupported;
    return host::AdoptFile(fd);
  }
  return NoHandle;
}

}  // namespace

LockResult LockForRun(std::string_view name) {
  std::string path;
  if (host::DeviceOf(name) != host::Device::None || !host::HostPath(name, path))
    return LockResult::Missing;
  for (int i = 0; i < kTries; ++i) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
      if (errno == EINTR) continue;
      return LockResult::Missing;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      close(fd);
      return LockResult::Missing;
    }
    if (HeldByRun(st)) {
      close(fd);
      return LockResult::Locked;
    }
    switch (TryLock(fd, LOCK_EX)) {
      case Take::Busy:
        close(fd);
        return LockResult::Busy;
      case Take::Unsupported:
        Keep(fd, st, false);
        return LockResult::Unsupported;
      case Take::Taken:
        break;
    }
    // Another run may have put its new archive in place before the lock was
    // had: the lock is then on the old file, and the new one is locked.
    if (!Names(path, st, true)) {
      close(fd);
      continue;
    }
    Keep(fd, st, false);
    return LockResult::Locked;
  }
  return LockResult::Busy;
}

Handle CreateOwnNew(std::string& name, LockResult& result) {
  result = LockResult::Failed;
  std::string path;
  if (host::DeviceOf(name) != host::Device::None || !host::HostPath(name, path)) return NoHandle;
  for (int i = 0; i < kTries; ++i) {
    struct stat st;
    int fd = CreateExclusive(path);
    if (fd >= 0) {
      if (fstat(fd, &st) != 0) {
        close(fd);
        return NoHandle;
      }
      Take take = TryLock(fd, LOCK_EX);
      if (take == Take::Unsupported) {
        close(fd);
        RemoveIfStill(path, st);
        return CreateApart(name, result);
      }
      // Busy: in the moment before the lock another run found the file
      // unlocked, took it for a leftover and removes it. Taken, the name must
      // still be this file's for the same reason.
      if (take == Take::Busy || !Names(path, st, false)) {
        close(fd);
        continue;
      }
      int kept = fcntl(fd, F_DUPFD_CLOEXEC, 0);
      if (kept < 0) {
        close(fd);
        RemoveIfStill(path, st);
        return NoHandle;
      }
      Keep(kept, st, true);
      result = LockResult::Locked;
      return host::AdoptFile(fd);
    }
    if (errno == EINTR) continue;
    if (errno != EEXIST) return NoHandle;

    // Something has the name already. A link there (ELOOP) or anything but
    // a regular file is never opened, written or removed.
    int old = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (old < 0) {
      if (errno == ENOENT || errno == EINTR) continue;
      return NoHandle;
    }
    if (fstat(old, &st) != 0 || !S_ISREG(st.st_mode)) {
      close(old);
      return NoHandle;
    }
    bool created = false;
    if (HeldByRun(st, &created)) {
      close(old);
      // The archive itself under this name, or another file of this run.
      if (!created) return NoHandle;
      // Made by this run before: begun again.
      fd = open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
      struct stat again;
      if (fd < 0 || fstat(fd, &again) != 0 || !Same(again, st) || ftruncate(fd, 0) != 0) {
        if (fd >= 0) close(fd);
        return NoHandle;
      }
      result = LockResult::Locked;
      return host::AdoptFile(fd);
    }
    switch (TryLock(old, LOCK_EX)) {
      case Take::Busy:
        close(old);
        result = LockResult::Busy;
        return NoHandle;
      case Take::Unsupported:
        close(old);
        return CreateApart(name, result);
      case Take::Taken:
        break;
    }
    // No run holds it: the leftover of a run that was killed. It goes only
    // while the name is still the file locked here.
    RemoveIfStill(path, st);
    close(old);
  }
  result = LockResult::Busy;
  return NoHandle;
}

Handle OpenReadShared(std::string_view name, LockResult& result) {
  for (int i = 0; i < kTries; ++i) {
    Handle h = OpenRead(name);
    if (h == NoHandle) {
      result = LockResult::Missing;
      return NoHandle;
    }
    struct stat st;
    std::string path;
    if (fstat(h, &st) != 0 || !S_ISREG(st.st_mode) || HeldByRun(st)) {
      result = LockResult::Locked;
      return h;
    }
    switch (TryLock(h, LOCK_SH)) {
      case Take::Busy:
        Close(h);
        result = LockResult::Busy;
        return NoHandle;
      case Take::Unsupported:
        result = LockResult::Unsupported;
        return h;
      case Take::Taken:
        break;
    }
    if (host::HostPath(name, path) && Names(path, st, true)) {
      result = LockResult::Locked;
      return h;
    }
    Close(h);  // replaced meanwhile: the new file is read instead
  }
  result = LockResult::Busy;
  return NoHandle;
}

bool HoldsFile(std::string_view name) {
  std::string path;
  struct stat st;
  if (host::DeviceOf(name) != host::Device::None || !host::HostPath(name, path) ||
      stat(path.c_str(), &st) != 0)
    return false;
  return HeldByRun(st);
}

bool DeleteOwnNew(std::string_view name) {
  std::string path;
  struct stat st;
  if (host::DeviceOf(name) != host::Device::None || !host::HostPath(name, path) ||
      lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    return false;
  bool created = false;
  if (!HeldByRun(st, &created) || !created) return false;
  host::EntryChange change(path, "");
  if (unlink(path.c_str()) != 0) return false;
  change.Done();
  return true;
}

void ReleaseLocks() {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> hold(r.lock);
  for (const Held& h : r.held) close(h.fd);
  r.held.clear();
}

void ReleaseLock(const FileId& id) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> hold(r.lock);
  for (auto it = r.held.begin(); it != r.held.end();) {
    if (uint64_t(it->device) == id.device && uint64_t(it->inode) == id.inode) {
      close(it->fd);
      it = r.held.erase(it);
    } else {
      ++it;
    }
  }
}

namespace {

// The names claimed by the writers of the process, as full DOS paths in
// upper case.
struct Claims {
  std::mutex lock;
  std::set<std::string> names;
};

Claims& TheClaims() {
  static auto* claims = new Claims;
  return *claims;
}

std::string ClaimKey(std::string_view name) { return Cp866UpperString(FullPath(name)); }

}  // namespace

bool ClaimName(std::string_view name) {
  Claims& c = TheClaims();
  std::string key = ClaimKey(name);
  std::lock_guard<std::mutex> hold(c.lock);
  return c.names.insert(key).second;
}

void UnclaimName(std::string_view name) {
  Claims& c = TheClaims();
  std::string key = ClaimKey(name);
  std::lock_guard<std::mutex> hold(c.lock);
  c.names.erase(key);
}

void PretendNoLocks(bool on) { noLocks = on; }

}  // namespace kelvo::dos
