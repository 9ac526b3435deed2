// Selecting disk files by pattern into a FileList, and matching entry
// names against the patterns. What the search meets (the directories of a
// recursive search, the files it leaves out, its count) goes to an observer.
#include "select/selection.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "select/file_list.h"
#include "select/match.h"
#include "select/names.h"
#include "select/strings.h"

namespace kelvo {
namespace {

constexpr uint8_t FilesMask = 0x21;      // plain and read-only files
constexpr uint8_t DirectoryMask = 0x10;  // directories and plain files
constexpr uint8_t AnyEntry = 0x3F;
using LeftOutKind = SelectionObserver::LeftOutKind;

bool IsDotName(const std::string& name) { return name == "." || name == ".."; }

// One search of the disk for the selection. It never takes one of the
// archive's own files (the archive read, the new archive, the volumes of the
// set), however the pattern names it: they are told apart by their host
// identity, not by name. A file it leaves out for a reason of its own (2 GiB
// or more, a name that differs only in case from the one taken, a name
// holding a backslash or a control character, a name longer than a string
// holds) is told to the observer once however many patterns meet it, and
// counted.
class DiskSearch : private dos::LeftOutListener {
 public:
  DiskSearch(const std::vector<ShortString>& archiveFiles, FileList& list,
             SelectionObserver& observer);
  DiskSearch(const DiskSearch&) = delete;
  DiskSearch& operator=(const DiskSearch&) = delete;

  void InDir(const ShortString& directory, const ShortString& mask);
  void Tree(const ShortString& directory, const ShortString& mask);
  // Whether directory + name, with `beyond` more characters after it, fits
  // a string; if not, directory + name is reported.
  bool Fits(std::string_view directory, std::string_view name, size_t beyond = 0);
  // The files found and left out so far.
  const SelectionCounts& Counts() const { return counts_; }
  // Who hears, in this search's searches of the disk, of the entries they
  // leave out.
  dos::LeftOutListener* Listener() { return this; }
  // Whether a name found holds no control character. One that does could
  // be added but never extracted (such names are unsafe there), so a move
  // would lose the file: it is reported, with "?" for those characters.
  bool Plain(std::string_view directory, std::string_view name);

 private:
  void TooLarge(std::string_view name) override { Report(LeftOutKind::TooLarge, name); }
  void CaseTwin(std::string_view leftOut, std::string_view kept) override {
    Report(LeftOutKind::CaseTwin, leftOut, kept);
  }
  void BackslashName(std::string_view name) override { Report(LeftOutKind::Backslash, name); }
  void Report(LeftOutKind kind, std::string_view name, std::string_view kept = {});
  bool IsArchiveFile(const dos::FileId& id) const {
    return std::find(archiveIds_.begin(), archiveIds_.end(), id) != archiveIds_.end();
  }

  std::vector<dos::FileId> archiveIds_;
  FileList& list_;
  SelectionObserver& observer_;
  std::set<std::string> reported_;
  SelectionCounts counts_;
};

DiskSearch::DiskSearch(const std::vector<ShortString>& archiveFiles, FileList& list,
                       SelectionObserver& observer)
    : list_(list), observer_(observer) {
  for (const ShortString& name : archiveFiles) {
    dos::FileId id;
    if (!name.empty() && dos::IdentifyFile(name.view(), id)) archiveIds_.push_back(id);
  }
}

void DiskSearch::Report(LeftOutKind kind, std::string_view name, std::string_view kept) {
  observer_.LeftOut(kind, name, kept);
  ++counts_.leftOut;
}

bool DiskSearch::Fits(std::string_view directory, std::string_view name, size_t beyond) {
  if (directory.size() + name.size() + beyond <= ShortString::Capacity) return true;
  std::string whole = std::string(directory) + std::string(name);
  if (reported_.insert(whole).second) Report(LeftOutKind::TooLong, whole);
  return false;
}

bool DiskSearch::Plain(std::string_view directory, std::string_view name) {
  if (!HoldsControlChar(name)) return true;
  std::string whole = std::string(directory) + std::string(name);
  if (reported_.insert(whole).second) Report(LeftOutKind::ControlChar, whole);
  return false;
}

void DiskSearch::InDir(const ShortString& directory, const ShortString& mask) {
  const ShortString& searchMask = mask.empty() ? ShortString("*.*") : mask;
  // A search pattern cut to fit a string would name other files.
  if (directory.size() + searchMask.size() > ShortString::Capacity) return;
  ShortString pattern = directory + searchMask.view();
  dos::SearchRec found;
  for (bool ok =
           dos::FindFirst(pattern.view(), FilesMask, found, dos::SearchFor::SelectingFiles, this);
       ok; ok = dos::FindNext(found)) {
    if (IsArchiveFile(found.id)) continue;
    // Names starting with a dot are the host's hidden files.
    if (!found.name.empty() && found.name[0] == '.') continue;
    if (!Plain(directory.view(), found.name) || !Fits(directory.view(), found.name)) continue;
    list_.Insert(list_.MakeItem(directory + found.name, found.fileTime));
    ++counts_.selected;
  }
}

void DiskSearch::Tree(const ShortString& directory, const ShortString& mask) {
  observer_.SearchingIn(std::string(directory.view()) + std::string(mask.view()));
  InDir(directory, mask);
  dos::SearchRec found;
  ShortString pattern = directory + "*.*";
  for (bool ok = dos::FindFirst(pattern.view(), AnyEntry, found,
                                dos::SearchFor::SelectingDirectories, this);
       ok; ok = dos::FindNext(found)) {
    if (IsDotName(found.name) || found.attributes != dos::AttrDirectory) continue;
    if (!Plain(directory.view(), found.name)) continue;
    // The subdirectory is searched with "*.*" behind its name and backslash;
    // a path too long for that would be cut and could name the same
    // directory again, so such a subdirectory is not entered.
    if (!Fits(directory.view(), found.name + "\\", 3)) continue;
    Tree(directory + found.name + '\\', mask);
  }
}

}  // namespace

SelectionCounts SelectFiles(const ArgList& args, bool recursive,
                            const std::vector<ShortString>& archiveFiles, FileList& list,
                            SelectionObserver& observer) {
  DiskSearch search(archiveFiles, list, observer);
  if (recursive) observer.TreeSearchStarted();
  list.Init();
  for (int i = 3; i <= args.Count(); ++i) {
    ShortString p = args.Get(i);
    if (Contains(p, '\\')) {
      // A full path too long for a string names nothing that could be
      // opened again: the pattern finds nothing, and the line says so.
      std::string full = dos::FullPath(p.view());
      if (!search.Fits("", full)) continue;
      p = ShortString(full);
    }
    if (!Contains(p, '*') && !Contains(p, '?')) {
      dos::SearchRec found;
      if (dos::FindFirst(p.view(), DirectoryMask, found, dos::SearchFor::SelectingFiles,
                         search.Listener()) &&
          found.attributes == dos::AttrDirectory && found.name != ".")
        p += '\\';
    }
    ShortString directory, mask;
    if (!p.empty() && p[p.size() - 1] == ':') {
      directory = p;
    } else {
      int k = LastPos(Contains(p, '\\') ? '\\' : ':', p);
      directory = p.Left(static_cast<size_t>(k));
      mask = p.Mid(static_cast<size_t>(k));
    }
    // Both parts are kept whole: host paths and names are longer than DOS
    // ones, and a part cut short names other files (a directory "\SUB\"
    // cut to "\SU" selects SU*.* of its parent; a long name cut before its
    // extension finds nothing).
    if (recursive)
      search.Tree(directory, mask);
    else
      search.InDir(directory, mask);
  }
  const SelectionCounts counts = search.Counts();
  if (counts.selected > 0 && recursive) observer.TreeSearchEnded(counts.selected);
  return counts;
}

bool MatchesAny(const ArgList& args, const ShortString& name) {
  for (int i = 3; i <= args.Count(); ++i)
    if (MatchName(args.Get(i), name)) return true;
  return false;
}

}  // namespace kelvo
