// Directory search: the entries of one directory that match a DOS pattern
// and an attribute mask, found all at once by FindFirst (in byte order of
// the host names, "." and ".." first) and handed out one by one.
//
// A directory is shown as a DOS drive shows it: every name in upper case
// (code page 866). Host names that differ only in case are one DOS name;
// the search shows it once, for the host entry that every lookup of that
// name reaches (the one spelt as the name, else the first in byte order),
// and hands each other one to the reporter of names left out.
#include <sys/stat.h>

#include <mutex>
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

// Who is told about entries left out, and what was told already: each entry
// is named once per run, however often it is searched.
struct Reporters {
  std::mutex lock;
  TooLargeReporter tooLarge = nullptr;
  CaseTwinReporter caseTwin = nullptr;
  std::set<std::string> tooLargeShown;
  std::set<std::tuple<dev_t, ino_t, std::string>> twinsShown;
};

Reporters& TheReporters() {
  static auto* reporters = new Reporters;
  return *reporters;
}

void ReportTooLarge(const std::string& shown) {
  Reporters& r = TheReporters();
  TooLargeReporter reporter;
  {
    std::lock_guard<std::mutex> hold(r.lock);
    reporter = r.tooLarge;
    if (reporter == nullptr || !r.tooLargeShown.insert(shown).second) return;
  }
  reporter(shown);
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

// Adds the entry `hostName` of `hostDir`, shown as `shownName`, when the
// mask allows it.
void Consider(const std::string& hostDir, const std::string& hostName, std::string shownName,
              std::string_view dirPart, uint8_t mask, std::vector<Match>& out) {
  host::EntryInfo info;
  if (!host::Inspect(host::JoinPath(hostDir, hostName), hostName, info)) return;
  if (!Allowed(info.attributes, mask)) return;
  if (info.regular && info.size > kLargestFile) {
    ReportTooLarge(std::string(dirPart) + Utf8ToCp866(hostName));
    return;
  }
  out.push_back(Match{std::move(shownName), info.attributes, PackTime(info.modified), info.size});
}

bool TwinsReported() {
  std::lock_guard<std::mutex> hold(TheReporters().lock);
  return TheReporters().caseTwin != nullptr;
}

// The host entry `twin` of `hostDir` is left out for `kept`, which has the
// same DOS name. The reporter hears of it when this search would otherwise
// have found it (hidden and system entries are never selected, so they are
// not named).
void LeftOut(const std::string& hostDir, const std::string& twin, const std::string& kept,
             std::string_view dirPart, uint8_t mask) {
  if (!TwinsReported()) return;
  Reporters& r = TheReporters();
  host::EntryInfo info;
  if (!host::Inspect(host::JoinPath(hostDir, twin), twin, info)) return;
  if (!Allowed(info.attributes, mask) || (info.attributes & (AttrHidden | AttrSystem))) return;
  struct stat dir;
  if (stat(hostDir.c_str(), &dir) != 0) return;
  CaseTwinReporter reporter;
  {
    std::lock_guard<std::mutex> hold(r.lock);
    reporter = r.caseTwin;
    if (reporter == nullptr || !r.twinsShown.emplace(dir.st_dev, dir.st_ino, twin).second) return;
  }
  reporter(std::string(dirPart) + Utf8ToCp866(twin), std::string(dirPart) + Utf8ToCp866(kept));
}

void Collect(std::string_view pattern, uint8_t mask, std::vector<Match>& out) {
  std::string_view dirPart, namePart;
  SplitPattern(pattern, dirPart, namePart);
  if (namePart.empty()) return;
  std::string hostDir = ".";
  if (!dirPart.empty() && !host::HostPath(dirPart, hostDir)) return;
  struct stat st;
  if (stat(hostDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
  bool root = IsRoot(st);

  if (!host::HasWildcards(namePart)) {
    if (namePart == "." || namePart == "..") {
      if (!root) Consider(hostDir, std::string(namePart), std::string(namePart), dirPart, mask, out);
      return;
    }
    std::string hostName;
    if (!host::FindInDir(hostDir, namePart, hostName)) return;
    std::string dosName = host::DosNameOf(hostName);
    if (dosName.find('\\') != std::string::npos) return;
    Consider(hostDir, hostName, dosName, dirPart, mask, out);
    if (TwinsReported()) {
      for (const std::string& other : host::HostNamesOf(hostDir, dosName))
        if (other != hostName) LeftOut(hostDir, other, hostName, dirPart, mask);
    }
    return;
  }

  if (!root) {
    for (const char* dots : {".", ".."})
      if (host::WildcardMatch(namePart, dots)) Consider(hostDir, dots, dots, dirPart, mask, out);
  }
  std::vector<host::ListedEntry> entries;
  if (!host::ListDirectory(hostDir, entries)) return;
  // The host entry shown for each DOS name met so far: in byte order the
  // first one of a name comes first.
  std::unordered_map<std::string, const std::string*> shown;
  for (const host::ListedEntry& e : entries) {
    // A host name holding "\" could not be named back by the program.
    if (e.dos.find('\\') != std::string::npos) continue;
    if (!host::WildcardMatch(namePart, e.dos)) continue;
    auto [it, first] = shown.emplace(e.dos, &e.host);
    if (first)
      Consider(hostDir, e.host, e.dos, dirPart, mask, out);
    else
      LeftOut(hostDir, e.host, *it->second, dirPart, mask);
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
  return true;
}

}  // namespace

SearchRec::~SearchRec() { delete static_cast<SearchState*>(state); }

void SetTooLargeReporter(TooLargeReporter reporter) {
  std::lock_guard<std::mutex> hold(TheReporters().lock);
  TheReporters().tooLarge = reporter;
}

void SetCaseTwinReporter(CaseTwinReporter reporter) {
  std::lock_guard<std::mutex> hold(TheReporters().lock);
  TheReporters().caseTwin = reporter;
}

bool FindFirst(std::string_view pattern, uint8_t mask, SearchRec& found) {
  CheckBreak();
  delete static_cast<SearchState*>(found.state);
  auto* state = new SearchState;
  found.state = state;
  Collect(pattern, mask, state->matches);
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
