// Directory search: the entries of one directory that match a DOS pattern
// and an attribute mask, found all at once by FindFirst (in byte order of
// the host names, "." and ".." first) and handed out one by one.
//
// A directory is shown as a DOS drive shows it: every name in upper case
// (code page 866). Host names that differ only in case are one DOS name;
// the search shows it once, for the host entry that every lookup of that
// name reaches (the one spelt as the name, else the first in byte order).
// A search for the selection also leaves out files too large for an entry,
// and hands every entry it leaves out to the reporters.
#include <sys/stat.h>

#include <set>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/cp866.h"
#include "platform/dir_listing.h"
#include "platform/dos.h"
#include "platform/dos_wildcards.h"
#include "platform/host_names.h"

namespace kelvo::dos {
namespace {

// The largest size a 32-bit signed size field holds.
constexpr int64_t kLargestFile = 0x7FFFFFFF;

struct Match {
  std::string name;  // code page 866
  uint8_t attributes;
  uint32_t fileTime;
  int64_t size;
  FileId id;
};

struct SearchState {
  std::vector<Match> matches;
  size_t next = 0;
};

// Hidden, system and directory entries need their bit in the mask.
bool Allowed(uint8_t attributes, uint8_t mask) {
  constexpr uint8_t kSpecial = AttrHidden | AttrSystem | AttrDirectory;
  return (attributes & kSpecial & ~mask) == 0;
}

// What one search is: its directory (the host path and the pattern's
// directory part), its mask, what it is for and who hears of what it leaves
// out.
struct SearchContext {
  std::string hostDir;
  std::string_view dirPart;
  uint8_t mask;
  SearchFor purpose;
  LeftOutListener* listener;
};

void ReportTooLarge(const SearchContext& c, const std::string& shown) {
  if (c.listener == nullptr || !c.listener->told.tooLarge.insert(shown).second) return;
  c.listener->TooLarge(shown);
}

// Splits a pattern into its directory part (with its separator or the
// drive's colon) and its name part.
void SplitPattern(std::string_view pattern, std::string_view& dir, std::string_view& name) {
  size_t cut = pattern.find_last_of("\\/");
  if (cut == std::string_view::npos && pattern.size() >= 2 && pattern[1] == ':') cut = 1;
  if (cut == std::string_view::npos) {
    dir = {};
    name = pattern;
  } else {
    dir = pattern.substr(0, cut + 1);
    name = pattern.substr(cut + 1);
  }
}

// Whether the directory looked at in `dir` is the host's root (looked at
// once: the root stays the root).
bool IsRoot(const struct stat& dir) {
  static const struct stat root = [] {
    struct stat st {};
    stat("/", &st);
    return st;
  }();
  return dir.st_dev == root.st_dev && dir.st_ino == root.st_ino;
}

// Adds the entry `hostName` of the searched directory, shown as
// `shownName`, when the mask allows it (and, in the selection of files, when
// its size fits an entry).
void Consider(const SearchContext& c, const std::string& hostName, std::string shownName,
              std::vector<Match>& out) {
  host::EntryInfo info;
  if (!host::Inspect(host::JoinPath(c.hostDir, hostName), hostName, info)) return;
  if (!Allowed(info.attributes, c.mask)) return;
  if (c.purpose == SearchFor::SelectingFiles && info.regular && info.size > kLargestFile) {
    ReportTooLarge(c, std::string(c.dirPart) + Utf8ToCp866(hostName));
    return;
  }
  out.push_back(Match{std::move(shownName), info.attributes, PackTime(info.modified), info.size,
                      FileId{info.device, info.inode}});
}

// Whether the entries this search leaves out for their names are told to
// anyone.
bool NamesReported(const SearchContext& c) {
  return c.purpose != SearchFor::Lookup && c.listener != nullptr;
}

// Whether the host entry `hostName`, which the search leaves out for its
// name, is one it would otherwise have handed to its caller: hidden and
// system entries are never selected, and the search for subdirectories
// takes directories only. `dir` := the searched directory's status.
bool WouldHaveBeenTaken(const SearchContext& c, const std::string& hostName, struct stat& dir) {
  host::EntryInfo info;
  if (!host::Inspect(host::JoinPath(c.hostDir, hostName), hostName, info)) return false;
  if (!Allowed(info.attributes, c.mask) || (info.attributes & (AttrHidden | AttrSystem)))
    return false;
  if (c.purpose == SearchFor::SelectingDirectories && !(info.attributes & AttrDirectory))
    return false;
  return stat(c.hostDir.c_str(), &dir) == 0;
}

// The host entry `twin` is left out for `kept`, which has the same DOS name.
void LeftOutAsTwin(const SearchContext& c, const std::string& twin, const std::string& kept) {
  if (!NamesReported(c)) return;
  struct stat dir;
  if (!WouldHaveBeenTaken(c, twin, dir)) return;
  if (!c.listener->told.twins.emplace(dir.st_dev, dir.st_ino, twin).second) return;
  c.listener->CaseTwin(std::string(c.dirPart) + Utf8ToCp866(twin),
                       std::string(c.dirPart) + Utf8ToCp866(kept));
}

// The host entry `hostName` is left out because its name holds a "\".
void LeftOutForBackslash(const SearchContext& c, const std::string& hostName) {
  if (!NamesReported(c)) return;
  struct stat dir;
  if (!WouldHaveBeenTaken(c, hostName, dir)) return;
  if (!c.listener->told.backslashNames.emplace(dir.st_dev, dir.st_ino, hostName).second) return;
  c.listener->BackslashName(std::string(c.dirPart) + Utf8ToCp866(hostName));
}

void Collect(std::string_view pattern, uint8_t mask, SearchFor purpose, LeftOutListener* listener,
             std::vector<Match>& out) {
  SearchContext c{".", {}, mask, purpose, listener};
  std::string_view namePart;
  SplitPattern(pattern, c.dirPart, namePart);
  if (namePart.empty()) return;
  if (!c.dirPart.empty() && !host::HostPath(c.dirPart, c.hostDir)) return;
  struct stat st;
  if (stat(c.hostDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
  bool root = IsRoot(st);

  if (!host::HasWildcards(namePart)) {
    if (namePart == "." || namePart == "..") {
      if (!root) Consider(c, std::string(namePart), std::string(namePart), out);
      return;
    }
    std::string hostName;
    if (!host::FindInDir(c.hostDir, namePart, hostName)) return;
    std::string dosName = host::DosNameOf(hostName);
    if (dosName.find('\\') != std::string::npos) return;
    Consider(c, hostName, dosName, out);
    if (NamesReported(c)) {
      for (const std::string& other : host::HostNamesOf(c.hostDir, dosName))
        if (other != hostName) LeftOutAsTwin(c, other, hostName);
    }
    return;
  }

  if (!root) {
    for (const char* dots : {".", ".."})
      if (host::WildcardMatch(namePart, dots)) Consider(c, dots, dots, out);
  }
  std::vector<host::ListedEntry> entries;
  if (!host::ListDirectory(c.hostDir, entries)) return;
  // The host entry shown for each DOS name met so far: in byte order the
  // first one of a name comes first.
  std::unordered_map<std::string, const std::string*> shown;
  for (const host::ListedEntry& e : entries) {
    if (!host::WildcardMatch(namePart, e.dos)) continue;
    // A host name holding "\" could not be named back by the program.
    if (e.dos.find('\\') != std::string::npos) {
      LeftOutForBackslash(c, e.host);
      continue;
    }
    auto [it, first] = shown.emplace(e.dos, &e.host);
    if (first) {
      // The search for subdirectories takes directories only: a plain file
      // the listing names as such is not looked at (it still stands for its
      // DOS name, so a directory that differs from it only in case is left
      // out as before).
      if (c.purpose == SearchFor::SelectingDirectories && e.plainFile) continue;
      Consider(c, e.host, e.dos, out);
    } else
      LeftOutAsTwin(c, e.host, *it->second);
  }
}

bool Next(SearchRec& found) {
  auto* state = static_cast<SearchState*>(found.state);
  if (!state || state->next >= state->matches.size()) return false;
  Match& m = state->matches[state->next++];
  found.name = std::move(m.name);
  found.attributes = m.attributes;
  found.fileTime = m.fileTime;
  found.size = m.size;
  found.id = m.id;
  return true;
}

}  // namespace

SearchRec::~SearchRec() { delete static_cast<SearchState*>(state); }

bool FindFirst(std::string_view pattern, uint8_t mask, SearchRec& found, SearchFor purpose,
               LeftOutListener* listener) {
  CheckBreak();
  delete static_cast<SearchState*>(found.state);
  auto* state = new SearchState;
  found.state = state;
  Collect(pattern, mask, purpose, listener, state->matches);
  return Next(found);
}

bool FindNext(SearchRec& found) {
  CheckBreak();
  return Next(found);
}

bool CaseTwinOf(std::string_view name, std::string& twin) {
  std::string_view dirPart, leaf;
  SplitPattern(name, dirPart, leaf);
  if (leaf.empty() || leaf == "." || leaf == ".." || host::DeviceOf(name) != host::Device::None)
    return false;
  std::string hostDir = ".", hostName;
  if (!dirPart.empty() && !host::HostPath(dirPart, hostDir)) return false;
  if (!host::FindInDir(hostDir, leaf, hostName)) return false;
  for (const std::string& other : host::HostNamesOf(hostDir, host::DosNameOf(hostName))) {
    if (other == hostName) continue;
    twin = std::string(dirPart) + Utf8ToCp866(other);
    return true;
  }
  return false;
}

}  // namespace kelvo::dos
