// A host directory's entries with their DOS names.
#include "platform/dir_listing.h"

#include <dirent.h>

#include <algorithm>

#include "platform/cp866.h"

namespace kelvo::dos::host {

std::string DosNameOf(std::string_view hostName) {
  return Cp866UpperString(Utf8ToCp866(hostName));
}

bool ListDirectory(const std::string& dir, std::vector<ListedEntry>& entries) {
  entries.clear();
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return false;
  while (dirent* e = readdir(d)) {
    std::string host = e->d_name;
    if (host == "." || host == "..") continue;
    std::string dos = DosNameOf(host);
    entries.push_back(ListedEntry{std::move(host), std::move(dos)});
  }
  closedir(d);
  std::sort(entries.begin(), entries.end(),
            [](const ListedEntry& a, const ListedEntry& b) { return a.host < b.host; });
  return true;
}

std::vector<std::string> HostNamesOf(const std::string& dir, const std::string& dosName) {
  std::vector<ListedEntry> entries;
  std::vector<std::string> names;
  if (!ListDirectory(dir, entries)) return names;
  for (ListedEntry& e : entries)
    if (e.dos == dosName) names.push_back(std::move(e.host));
  return names;
}

}  // namespace kelvo::dos::host
