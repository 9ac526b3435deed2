// Inside the host layer: a host directory as a DOS directory shows it. Every
// host name has one DOS name, its code page 866 form in upper case; host
// names that differ only in case share one DOS name, and the first of them
// in byte order stands for it.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace kelvo::dos::host {

// The DOS name of a host name (UTF-8): code page 866, upper case.
std::string DosNameOf(std::string_view hostName);

struct ListedEntry {
  std::string host;  // the host's spelling (UTF-8)
  std::string dos;   // its DOS name
};
// Every entry of the host directory `dir` but "." and "..", in byte order of
// the host names. False when the directory cannot be read.
bool ListDirectory(const std::string& dir, std::vector<ListedEntry>& entries);

// The host names in `dir` whose DOS name is `dosName`, in byte order: the
// first is the one that stands for the DOS name. Empty when there is none.
std::vector<std::string> HostNamesOf(const std::string& dir, const std::string& dosName);

}  // namespace kelvo::dos::host
