// Directory search: the entries of one directory that match a DOS pattern
// and an attribute mask, found all at once by FindFirst (in byte order of
// the host names, "." and ".." first) and handed out one by one.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "platform/cp866.h"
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

TooLargeReporter tooLargeReporter = nullptr;

// Each too-large file is named once per run, however often it is searched.
void ReportTooLarge(const std::string& shown) {
  static auto* reported = new std::set<std::string>;
  if (tooLargeReporter == nullptr || !reported->insert(shown).second) return;
  tooLargeReporter(shown);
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

bool IsRoot(const std::string& hostDir) {
  struct stat dir, root;
  return stat(hostDir.c_str(), &dir) == 0 && stat("/", &root) == 0 &&
         dir.st_dev == root.st_dev && dir.st_ino == root.st_ino;
}

// Adds the entry `hostName` of `hostDir` when the mask allows it.
void Consider(const std::string& hostDir, const std::string& hostName, std::string_view dirPart,
              uint8_t mask, std::vector<Match>& out) {
  host::EntryInfo info;
  if (!host::Inspect(host::JoinPath(hostDir, hostName), hostName, info)) return;
  if (!Allowed(info.attributes, mask)) return;
  std::string name = Utf8ToCp866(hostName);
  if (info.regular && info.size > kLargestFile) {
    ReportTooLarge(std::string(dirPart) + name);
    return;
  }
  out.push_back(Match{name, info.attributes, PackTime(info.modified), info.size});
}

void Collect(std::string_view pattern, uint8_t mask, std::vector<Match>& out) {
  std::string_view dirPart, namePart;
  SplitPattern(pattern, dirPart, namePart);
  if (namePart.empty()) return;
  std::string hostDir = ".";
  if (!dirPart.empty() && !host::HostPath(dirPart, hostDir)) return;
  struct stat st;
  if (stat(hostDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
  bool root = IsRoot(hostDir);

  if (!host::HasWildcards(namePart)) {
    if (namePart == "." || namePart == "..") {
      if (!root) Consider(hostDir, std::string(namePart), dirPart, mask, out);
      return;
    }
    std::string hostName;
    if (host::FindInDir(hostDir, namePart, hostName) &&
        Utf8ToCp866(hostName).find('\\') == std::string::npos)
      Consider(hostDir, hostName, dirPart, mask, out);
    return;
  }

  std::vector<std::string> names;
  if (!root) names = {".", ".."};
  DIR* d = opendir(hostDir.c_str());
  if (!d) return;
  std::vector<std::string> entries;
  while (dirent* e = readdir(d)) {
    std::string hostName = e->d_name;
    if (hostName == "." || hostName == "..") continue;
    entries.push_back(std::move(hostName));
  }
  closedir(d);
  std::sort(entries.begin(), entries.end());
  names.insert(names.end(), entries.begin(), entries.end());
  for (const std::string& hostName : names) {
    std::string name = Utf8ToCp866(hostName);
    // A host name holding "\" could not be named back by the program.
    if (name.find('\\') != std::string::npos) continue;
    if (host::WildcardMatch(namePart, name)) Consider(hostDir, hostName, dirPart, mask, out);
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

void SetTooLargeReporter(TooLargeReporter reporter) { tooLargeReporter = reporter; }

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

}  // namespace kelvo::dos
