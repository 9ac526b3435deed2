// Directories reached without following a symbolic link: extraction makes
// directories and files only in directories reached this way, one name part
// at a time from the current directory, so that a link planted in the tree
// (SUB -> ../elsewhere) cannot lead them out of it. Each part is looked up
// as every name is (in any case), then opened relative to the directory
// before it with O_NOFOLLOW, and the new entry is made relative to the last.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cp866.h"
#include "platform/dir_listing.h"
#include "platform/dos.h"
#include "platform/host_files.h"
#include "platform/host_names.h"

namespace kelvo::dos {
namespace {

// How many names are tried for a new file before giving up.
constexpr int kNameTries = 64;

// A name taken apart: where it starts, its directory parts and its last
// part, which points into the name.
struct NameParts {
  bool valid = false;
  bool absolute = false;
  std::vector<std::string_view> dirs;
  std::string_view leaf;
};

NameParts Split(std::string_view name) {
  NameParts parts;
  if (name.empty() || name.find('\0') != std::string_view::npos) return parts;
  size_t i = 0;
  if (name.size() >= 2 && name[1] == ':') {
    if (Cp866Upper(static_cast<uint8_t>(name[0])) != 'C') return parts;
    i = 2;
  }
  parts.absolute = i < name.size() && host::IsSeparator(name[i]);
  std::vector<std::string_view> all;
  while (i < name.size()) {
    while (i < name.size() && host::IsSeparator(name[i])) ++i;
    size_t start = i;
    while (i < name.size() && !host::IsSeparator(name[i])) ++i;
    if (i > start) all.push_back(name.substr(start, i - start));
  }
  if (all.empty()) return parts;
  parts.leaf = all.back();
  all.pop_back();
  parts.dirs = std::move(all);
  parts.valid = true;
  return parts;
}

enum class Way { Reached, Missing, Linked, NotDirectory, Failed };

// The directory a name's directory parts lead to: a descriptor opened on it
// (O_PATH; the current directory is AT_FDCWD, which needs no opening) and
// its host path, for the lookups of names and the listings.
class Directory {
 public:
  Directory() = default;
  Directory(const Directory&) = delete;
  Directory& operator=(const Directory&) = delete;
  ~Directory() { Let(); }

  // Goes from the current directory (or the root) through every directory
  // part of `parts`, never through a link.
  Way Walk(const NameParts& parts) {
    if (parts.absolute) return WalkFrom("/", parts);
    path_ = ".";
    fd_ = AT_FDCWD;
    return Through(parts);
  }

  // The same from the host directory `start`, which is reached as any path
  // is (links and all).
  Way WalkFrom(const std::string& start, const NameParts& parts) {
    path_ = start;
    fd_ = open(path_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) return Way::Failed;
    return Through(parts);
  }

  int fd() const { return fd_; }
  const std::string& path() const { return path_; }

 private:
  // Each part is opened as it is spelt first; only when there is no such
  // entry is the directory's listing asked for the host name that stands
  // for it (any case).
  Way Through(const NameParts& parts) {
    for (std::string_view part : parts.dirs) {
      if (part == ".") continue;
      std::string leaf = Cp866ToUtf8(part);
      int next = Open(leaf);
      if (next < 0 && errno == ENOENT && part != "..") {
        std::string found;
        if (!host::FindInDir(path_, part, found)) return Way::Missing;
        leaf = std::move(found);
        next = Open(leaf);
      }
      if (next < 0) return Refusal(leaf);
      Let();
      fd_ = next;
      path_ = host::JoinPath(path_, leaf);
    }
    return Way::Reached;
  }

  // Opened without following a link: a link (or one that takes the
  // directory's place meanwhile) fails as a non-directory does.
  int Open(const std::string& leaf) const {
    return openat(fd_, leaf.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  }

  // Why `leaf` could not be opened as a directory (errno from Open).
  Way Refusal(const std::string& leaf) const {
    if (errno == ENOENT) return Way::Missing;
    if (errno != ENOTDIR && errno != ELOOP) return Way::Failed;
    struct stat st;
    if (fstatat(fd_, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
      return errno == ENOENT ? Way::Missing : Way::Failed;
    if (S_ISDIR(st.st_mode)) return Way::Linked;  // a link until just now
    return S_ISLNK(st.st_mode) ? Way::Linked : Way::NotDirectory;
  }

  void Let() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

  int fd_ = -1;
  std::string path_;
};

// Reaches the directory of `name`: from the current directory (or the root),
// or, when `base` is given, from that directory, below which `name` must
// stay (no absolute name).
Way Reach(std::string_view base, const NameParts& parts, Directory& dir) {
  if (base.empty()) return dir.Walk(parts);
  std::string start;
  if (parts.absolute || !host::HostPath(base, start)) return Way::Failed;
  return dir.WalkFrom(start, parts);
}

// How the walk from the host directory `start` through the directory parts
// of `parts` would end, told from each part's own entry (lstat) instead of
// opening it: nothing is made there, so no descriptor is needed, and the
// threads of a run that look at many names do not take turns at the table
// of descriptors. Each part is looked up as the walk looks it up.
Way Look(const std::string& start, const NameParts& parts) {
  std::string path = start;
  for (std::string_view part : parts.dirs) {
    if (part == ".") continue;
    std::string at = host::JoinPath(path, Cp866ToUtf8(part));
    struct stat st;
    int looked = lstat(at.c_str(), &st);
    if (looked != 0 && errno == ENOENT && part != "..") {
      std::string found;
      if (!host::FindInDir(path, part, found)) return Way::Missing;
      at = host::JoinPath(path, found);
      looked = lstat(at.c_str(), &st);
    }
    if (looked != 0) return errno == ENOENT ? Way::Missing : Way::Failed;
    if (S_ISLNK(st.st_mode)) return Way::Linked;
    if (!S_ISDIR(st.st_mode)) return Way::NotDirectory;
    path = std::move(at);
  }
  return Way::Reached;
}

bool LinkOnPathFrom(std::string_view base, std::string_view name) {
  NameParts parts = Split(name);
  if (!parts.valid) return false;
  std::string start = parts.absolute ? "/" : ".";
  if (!base.empty()) {
    // Below a directory reached as any name is, links and all.
    struct stat st;
    if (parts.absolute || !host::HostPath(base, start) || stat(start.c_str(), &st) != 0 ||
        !S_ISDIR(st.st_mode))
      return false;
  }
  return Look(start, parts) == Way::Linked;
}

bool MakeDirFrom(std::string_view base, std::string_view name) {
  if (host::DeviceOf(name) != host::Device::None) return false;
  NameParts parts = Split(name);
  if (!parts.valid || parts.leaf == "." || parts.leaf == "..") return false;
  Directory dir;
  if (Reach(base, parts, dir) != Way::Reached) return false;
  std::string existing;
  if (host::FindInDir(dir.path(), parts.leaf, existing)) return false;
  std::string leaf = Cp866ToUtf8(parts.leaf);
  host::EntryChange change("", host::JoinPath(dir.path(), leaf));
  if (mkdirat(dir.fd(), leaf.c_str(), 0777) != 0) return false;
  change.Done();
  return true;
}

Handle CreateBesideFrom(std::string_view base, std::string_view target, std::string_view stem,
                        std::string_view ext, std::string& name) {
  NameParts parts = Split(target);
  if (!parts.valid) return NoHandle;
  Directory dir;
  if (Reach(base, parts, dir) != Way::Reached) return NoHandle;
  std::string_view dirPart = target.substr(0, size_t(parts.leaf.data() - target.data()));
  std::string prefix;
  if (!base.empty()) {
    prefix = std::string(base);
    if (!host::IsSeparator(prefix.back())) prefix += '\\';
  }
  for (int i = 0; i < kNameTries; ++i) {
    std::string leaf = std::string(stem) + "-" + host::UniquePart() + std::string(ext);
    std::string hostLeaf = Cp866ToUtf8(leaf);
    host::EntryChange change("", host::JoinPath(dir.path(), hostLeaf));
    int fd = openat(dir.fd(), hostLeaf.c_str(),
                    O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd >= 0) {
      change.Done();
      name = prefix + std::string(dirPart) + leaf;
      return host::AdoptFile(fd);
    }
    if (errno != EEXIST && errno != EINTR) return NoHandle;
  }
  return NoHandle;
}

}  // namespace

bool LinkOnPath(std::string_view name) { return LinkOnPathFrom({}, name); }

NameDirectories LookAtDirectories(std::string_view name) {
  NameParts parts = Split(name);
  if (!parts.valid) return NameDirectories::Other;
  switch (Look(parts.absolute ? "/" : ".", parts)) {
    case Way::Reached:
      return NameDirectories::Reached;
    case Way::Missing:
      return NameDirectories::Missing;
    case Way::Linked:
      return NameDirectories::Linked;
    default:
      return NameDirectories::Other;
  }
}

bool MakeDir(std::string_view name) { return MakeDirFrom({}, name); }

Handle CreateBeside(std::string_view target, std::string_view stem, std::string_view ext,
                    std::string& name) {
  return CreateBesideFrom({}, target, stem, ext, name);
}

bool LinkOnPathBelow(std::string_view base, std::string_view name) {
  return !base.empty() && LinkOnPathFrom(base, name);
}

bool MakeDirBelow(std::string_view base, std::string_view name) {
  return !base.empty() && MakeDirFrom(base, name);
}

Handle CreateBesideBelow(std::string_view base, std::string_view target, std::string_view stem,
                         std::string_view ext, std::string& name) {
  if (base.empty()) return NoHandle;
  return CreateBesideFrom(base, target, stem, ext, name);
}

}  // namespace kelvo::dos
