// A host directory's entries with their DOS names, and the listings kept of
// the directories the run works in.
#include "platform/dir_listing.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "platform/cp866.h"
#include "platform/host_names.h"

namespace kelvo::dos::host {
namespace {

// Listings of at most this many directories are kept; the one used least
// recently makes room for a new one.
constexpr size_t kKeptDirectories = 64;

DirStamp StampOf(const std::string& dir) {
  DirStamp stamp;
  struct stat st;
  if (stat(dir.empty() ? "." : dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return stamp;
  stamp.known = true;
  stamp.device = st.st_dev;
  stamp.inode = st.st_ino;
  stamp.mtimeSec = st.st_mtim.tv_sec;
  stamp.mtimeNsec = st.st_mtim.tv_nsec;
  stamp.ctimeSec = st.st_ctim.tv_sec;
  stamp.ctimeNsec = st.st_ctim.tv_nsec;
  return stamp;
}

bool SameTimes(const DirStamp& a, const DirStamp& b) {
  return a.mtimeSec == b.mtimeSec && a.mtimeNsec == b.mtimeNsec && a.ctimeSec == b.ctimeSec &&
         a.ctimeNsec == b.ctimeNsec;
}

using DirKey = std::pair<unsigned long long, unsigned long long>;  // device, inode

DirKey KeyOf(const DirStamp& stamp) { return {stamp.device, stamp.inode}; }

// One directory's listing: its host names by DOS name, each list in byte
// order; valid while the directory's times equal the stamp.
struct Kept {
  DirStamp stamp;
  std::unordered_map<std::string, std::vector<std::string>> byDosName;
  uint64_t lastUse = 0;
};

struct Listings {
  std::mutex lock;
  std::map<DirKey, Kept> kept;
  uint64_t uses = 0;

  // The listing of the directory stamped so, when it still holds.
  Kept* Valid(const DirStamp& stamp) {
    auto it = kept.find(KeyOf(stamp));
    if (it == kept.end() || !SameTimes(it->second.stamp, stamp)) return nullptr;
    it->second.lastUse = ++uses;
    return &it->second;
  }

  void Keep(const DirStamp& stamp, const std::vector<ListedEntry>& entries) {
    auto it = kept.find(KeyOf(stamp));
    if (it == kept.end()) {
      if (kept.size() >= kKeptDirectories) {
        auto oldest = std::min_element(kept.begin(), kept.end(), [](const auto& a, const auto& b) {
          return a.second.lastUse < b.second.lastUse;
        });
        kept.erase(oldest);
      }
      it = kept.emplace(KeyOf(stamp), Kept()).first;
    }
    Kept& k = it->second;
    k.stamp = stamp;
    k.lastUse = ++uses;
    k.byDosName.clear();
    // The entries come in byte order, so each list does too.
    for (const ListedEntry& e : entries) k.byDosName[e.dos].push_back(e.host);
  }
};

Listings& TheListings() {
  static auto* listings = new Listings;
  return *listings;
}

// Held by each EntryChange for the change it stands for (a change may make
// another inside it, on the same thread).
std::recursive_mutex& ChangeLock() {
  static auto* lock = new std::recursive_mutex;
  return *lock;
}

void SplitHostPath(const std::string& path, std::string& dir, std::string& leaf) {
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  size_t cut = trimmed.find_last_of('/');
  if (cut == std::string::npos) {
    dir = ".";
    leaf = trimmed;
  } else {
    dir = cut == 0 ? "/" : trimmed.substr(0, cut);
    leaf = trimmed.substr(cut + 1);
  }
  if (leaf == "." || leaf == ".." || leaf == "/") leaf.clear();
}

void Forget(std::vector<std::string>& names, const std::string& name) {
  auto it = std::lower_bound(names.begin(), names.end(), name);
  if (it != names.end() && *it == name) names.erase(it);
}

void Remember(std::vector<std::string>& names, const std::string& name) {
  auto it = std::lower_bound(names.begin(), names.end(), name);
  if (it == names.end() || *it != name) names.insert(it, name);
}

}  // namespace

std::string DosNameOf(std::string_view hostName) {
  return Cp866UpperString(Utf8ToCp866(hostName));
}

bool ListDirectory(const std::string& dir, std::vector<ListedEntry>& entries) {
  entries.clear();
  // Read while no change is made through the host layer (by another
  // thread of the run, say), so that the changes that follow keep it
  // valid. Stamped before it is read: a change made meanwhile from outside
  // moves the times past the stamp, so the listing is not trusted
  // afterwards.
  std::lock_guard<std::recursive_mutex> alone(ChangeLock());
  DirStamp stamp = StampOf(dir);
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return false;
  while (dirent* e = readdir(d)) {
    std::string host = e->d_name;
    if (host == "." || host == "..") continue;
    std::string dos = DosNameOf(host);
    entries.push_back(ListedEntry{std::move(host), std::move(dos), e->d_type == DT_REG});
  }
  closedir(d);
  std::sort(entries.begin(), entries.end(),
            [](const ListedEntry& a, const ListedEntry& b) { return a.host < b.host; });
  if (stamp.known) {
    Listings& listings = TheListings();
    std::lock_guard<std::mutex> hold(listings.lock);
    listings.Keep(stamp, entries);
  }
  return true;
}

std::vector<std::string> HostNamesOf(const std::string& dir, const std::string& dosName) {
  std::vector<std::string> names;
  DirStamp stamp = StampOf(dir);
  if (!stamp.known) return names;
  bool kept = false;
  {
    Listings& listings = TheListings();
    std::lock_guard<std::mutex> hold(listings.lock);
    if (Kept* k = listings.Valid(stamp)) {
      kept = true;
      auto it = k->byDosName.find(dosName);
      if (it != k->byDosName.end()) names = it->second;
    }
  }
  // A name the listing holds must still be there; if it is gone, the listing
  // missed a change and the directory is read again.
  struct stat st;
  if (kept && (names.empty() || lstat(JoinPath(dir, names.front()).c_str(), &st) == 0))
    return names;
  names.clear();
  std::vector<ListedEntry> entries;
  if (!ListDirectory(dir, entries)) return names;
  for (ListedEntry& e : entries)
    if (e.dos == dosName) names.push_back(std::move(e.host));
  return names;
}

EntryChange::EntryChange(const std::string& removedPath, const std::string& addedPath)
    : alone_(ChangeLock()) {
  if (!removedPath.empty()) {
    SplitHostPath(removedPath, removed_.dir, removed_.leaf);
    if (!removed_.leaf.empty()) removed_.before = StampOf(removed_.dir);
  }
  if (!addedPath.empty()) {
    SplitHostPath(addedPath, added_.dir, added_.leaf);
    // A rename within one directory stamps it once: nothing changes it
    // through the host layer meanwhile.
    if (!added_.leaf.empty())
      added_.before = !removed_.leaf.empty() && removed_.dir == added_.dir ? removed_.before
                                                                           : StampOf(added_.dir);
  }
}

void EntryChange::Done() {
  Listings& listings = TheListings();
  std::lock_guard<std::mutex> hold(listings.lock);
  // Each listing that held before the change gets the change written into
  // it and the directory's new times; one that no longer held is dropped.
  std::vector<std::pair<Kept*, const Place*>> updated;
  for (const Place* place : {&removed_, &added_}) {
    if (place->leaf.empty() || !place->before.known) continue;
    auto it = listings.kept.find(KeyOf(place->before));
    if (it == listings.kept.end()) continue;
    Kept& k = it->second;
    bool seen = std::any_of(updated.begin(), updated.end(),
                            [&](const auto& u) { return u.first == &k; });
    if (!seen && !SameTimes(k.stamp, place->before)) {
      listings.kept.erase(it);
      continue;
    }
    std::vector<std::string>& names = k.byDosName[DosNameOf(place->leaf)];
    if (place == &removed_)
      Forget(names, place->leaf);
    else
      Remember(names, place->leaf);
    if (names.empty()) k.byDosName.erase(DosNameOf(place->leaf));
    if (!seen) updated.emplace_back(&k, place);
  }
  for (auto& [k, place] : updated) {
    DirStamp after = StampOf(place->dir);
    if (after.known && KeyOf(after) == KeyOf(k->stamp))
      k->stamp = after;
    else
      listings.kept.erase(KeyOf(k->stamp));
  }
  if (alone_.owns_lock()) alone_.unlock();
}

}  // namespace kelvo::dos::host
