// Inside the host layer: a host directory as a DOS directory shows it. Every
// host name has one DOS name, its code page 866 form in upper case; host
// names that differ only in case share one DOS name, and the first of them
// in byte order stands for it.
//
// Looking a DOS name up does not read the directory each time: the listing
// of each directory the run works in is kept, by the directory's identity,
// for as long as the directory's change times show it unchanged, and the
// changes the host layer makes (create, rename, replace, delete, make a
// directory) are written into it as they are made. A change made by someone
// else that the times do not show can only hide a name that differs in case
// from the one looked up; a name spelt exactly as looked up is always asked
// of the host first, and a name the listing holds is checked before it is
// used. Safe to use from several threads.
#pragma once
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace kelvo::dos::host {

// The DOS name of a host name (UTF-8): code page 866, upper case.
std::string DosNameOf(std::string_view hostName);

struct ListedEntry {
  std::string host;  // the host's spelling (UTF-8)
  std::string dos;   // its DOS name
  // The host said, as it listed the directory, that the entry is a plain
  // file (not a link); false when it did not say.
  bool plainFile = false;
};
// Every entry of the host directory `dir` but "." and "..", read afresh, in
// byte order of the host names; the kept listing of `dir` is renewed from
// it. False when the directory cannot be read.
bool ListDirectory(const std::string& dir, std::vector<ListedEntry>& entries);

// The host names in `dir` whose DOS name is `dosName`, in byte order: the
// first is the one that stands for the DOS name. Empty when there is none.
std::vector<std::string> HostNamesOf(const std::string& dir, const std::string& dosName);

// A directory's identity and change times, as a kept listing records them.
struct DirStamp {
  bool known = false;  // the directory could be looked at
  unsigned long long device = 0, inode = 0;
  long long mtimeSec = 0, mtimeNsec = 0, ctimeSec = 0, ctimeNsec = 0;
};

// A change of the entries of one or two directories made through the host
// layer. Made just before the change, for the host paths of the entry that
// goes away and of the one that appears (either may be empty: a rename has
// both, a create only the new one); Done() once the change has been made.
// Without Done() the kept listings are left as they are, and their change
// times tell whether they still hold. From its making to Done() (or its
// end) no other change through the host layer is made, on any thread: the
// times before and after it are this change's alone, and a listing kept
// while several threads create and rename in one directory stays valid.
class EntryChange {
 public:
  EntryChange(const std::string& removedPath, const std::string& addedPath);
  void Done();

 private:
  struct Place {
    std::string dir, leaf;  // leaf empty: no entry on this side
    DirStamp before;
  };
  std::unique_lock<std::recursive_mutex> alone_;
  Place removed_, added_;
};

}  // namespace kelvo::dos::host
