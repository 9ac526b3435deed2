// Replace: a new file takes the place of an old one in a single rename, so
// that a file of that name exists at every moment; and the choice between it
// and a plain rename.
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "platform/cp866.h"
#include "platform/dir_listing.h"
#include "platform/dos.h"
#include "platform/host_files.h"
#include "platform/host_names.h"

namespace kelvo::dos {

bool Replace(std::string_view from, std::string_view to) {
  if (host::DeviceOf(from) != host::Device::None || host::DeviceOf(to) != host::Device::None)
    return false;
  std::string fromPath, toPath;
  if (!host::HostPath(from, fromPath) || !host::HostPath(to, toPath)) return false;
  return host::ReplacePaths(fromPath, toPath);
}

namespace {

// The directory part of a name (up to and with its last separator; empty
// for a name in the current directory) and its last part.
void SplitName(std::string_view name, std::string_view& dir, std::string_view& leaf) {
  size_t cut = name.size();
  while (cut > 0 && !host::IsSeparator(name[cut - 1])) --cut;
  dir = name.substr(0, cut);
  leaf = name.substr(cut);
}

// RenameOrReplace of two names in one directory (a restored file taking
// its name beside its scratch file, say): the directory is looked up once
// for both names. A new name that the lookup did not find is not looked up
// again: the rename itself refuses to replace what may have taken the name
// meanwhile, which is then replaced as one that was there. Undecided
// (nullopt) for names of other kinds.
std::optional<bool> RenameOrReplaceBeside(std::string_view from, std::string_view to) {
  std::string_view fromDir, fromLeaf, toDir, toLeaf;
  SplitName(from, fromDir, fromLeaf);
  SplitName(to, toDir, toLeaf);
  if (fromDir != toDir || fromLeaf.empty() || toLeaf.empty() || fromLeaf == "." ||
      fromLeaf == ".." || toLeaf == "." || toLeaf == ".." ||
      (!fromDir.empty() && !host::IsSeparator(fromDir.back())))
    return std::nullopt;
  std::string dir = ".";
  if (!fromDir.empty() && !host::HostPath(fromDir, dir)) return false;
  std::string sourceLeaf, targetLeaf;
  if (!host::FindInDir(dir, fromLeaf, sourceLeaf)) sourceLeaf = Cp866ToUtf8(fromLeaf);
  const std::string source = host::JoinPath(dir, sourceLeaf);
  const bool there = host::FindInDir(dir, toLeaf, targetLeaf);
  const std::string target = host::JoinPath(dir, there ? targetLeaf : Cp866ToUtf8(toLeaf));
  if (!there) {
    host::EntryChange change(source, target);
    if (renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
      change.Done();
      return true;
    }
    // Not taken meanwhile, and not a file system that cannot rename so: the
    // rename failed as a plain one would.
    if (errno != EEXIST && errno != EINVAL && errno != ENOSYS) return false;
  }
  struct stat st;
  if (lstat(target.c_str(), &st) == 0) return host::ReplacePaths(source, target);
  return host::RenamePaths(source, target, to);
}

}  // namespace

bool RenameOrReplace(std::string_view from, std::string_view to) {
  if (host::DeviceOf(from) != host::Device::None || host::DeviceOf(to) != host::Device::None)
    return false;
  if (std::optional<bool> renamed = RenameOrReplaceBeside(from, to)) return *renamed;
  std::string source, target;
  if (!host::HostPath(from, source) || !host::HostPath(to, target)) return false;
  struct stat st;
  if (lstat(target.c_str(), &st) == 0) return host::ReplacePaths(source, target);
  return host::RenamePaths(source, std::move(target), to);
}

bool host::ReplacePaths(const std::string& fromPath, const std::string& toPath) {
  host::EntryInfo info;
  if (!host::Inspect(fromPath, fromPath, info) || !info.regular) return false;
  if (host::Inspect(toPath, toPath, info) && (info.attributes & AttrDirectory)) return false;
  host::EntryChange change(fromPath, toPath);
  if (std::rename(fromPath.c_str(), toPath.c_str()) != 0) return false;
  change.Done();
  return true;
}

}  // namespace kelvo::dos
