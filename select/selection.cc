// Selecting disk files by pattern into TheFileList, and matching entry
// names against the patterns. A recursive search shows its progress on the
// console when that is a terminal; elsewhere (a log) only its count.
#include "select/selection.h"

#include <cstdint>
#include <set>
#include <string>

#include "editions/select_texts.h"
#include "platform/dos.h"
#include "platform/run_error.h"
#include "select/case_tables.h"
#include "select/decimal.h"
#include "select/file_list.h"
#include "select/match.h"
#include "select/names.h"
#include "select/run_state.h"
#include "select/strings.h"

namespace kelvo {
namespace {

constexpr uint8_t FilesMask = 0x21;      // plain and read-only files
constexpr uint8_t DirectoryMask = 0x10;  // directories and plain files
constexpr uint8_t AnyEntry = 0x3F;
constexpr size_t ProgressWidth = 32;
// Files of 2 GiB and more do not fit the 32-bit sizes of the archive.
// The search leaves out files of 2 GiB or more; the selection names them.
void ReportTooLarge(std::string_view name) {
  dos::WriteOut(std::string(SelectText.tooLarge) + std::string(name) + SelectText.tooLargeEnd +
                "\n");
}

// Host files whose names differ only in case are one file here; the search
// finds one of them and the selection names each other one.
void ReportCaseTwin(std::string_view leftOut, std::string_view kept) {
  dos::WriteOut(std::string(SelectText.caseTwin) + std::string(leftOut) + SelectText.caseTwinOf +
                std::string(kept) + SelectText.caseTwinEnd + "\n");
}

struct LeftOutReports {
  LeftOutReports() {
    dos::SetTooLargeReporter(ReportTooLarge);
    dos::SetCaseTwinReporter(ReportCaseTwin);
  }
  ~LeftOutReports() {
    dos::SetTooLargeReporter(nullptr);
    dos::SetCaseTwinReporter(nullptr);
  }
};

bool IsDotName(const std::string& name) { return name == "." || name == ".."; }

// The found name against an archive name as the command line gave it; both
// are DOS names, so letter case does not distinguish them.
bool SameName(const std::string& found, const ShortString& archive) {
  ShortString f(found);
  ShortString a = archive;
  UpperString(f);
  UpperString(a);
  return f == a;
}

// One search of the disk for the selection. A name longer than a string
// holds cannot be stored in an entry or opened again: it is left out with a
// line naming it, once however many patterns meet it.
class DiskSearch {
 public:
  void InDir(const ShortString& directory, const ShortString& mask);
  void Tree(const ShortString& directory, const ShortString& mask);
  // Whether directory + name, with `beyond` more characters after it, fits
  // a string; if not, directory + name is reported.
  bool Fits(std::string_view directory, std::string_view name, size_t beyond = 0);

 private:
  std::set<std::string> reported_;
};

bool DiskSearch::Fits(std::string_view directory, std::string_view name, size_t beyond) {
  if (directory.size() + name.size() + beyond <= ShortString::Capacity) return true;
  std::string whole = std::string(directory) + std::string(name);
  if (reported_.insert(whole).second)
    dos::WriteOut(std::string(SelectText.tooLong) + whole + SelectText.tooLongEnd + "\n");
  return false;
}

void DiskSearch::InDir(const ShortString& directory, const ShortString& mask) {
  const ShortString& searchMask = mask.empty() ? ShortString("*.*") : mask;
  // A search pattern cut to fit a string would name other files.
  if (directory.size() + searchMask.size() > ShortString::Capacity) return;
  ShortString pattern = directory + searchMask.view();
  dos::SearchRec found;
  for (bool ok = dos::FindFirst(pattern.view(), FilesMask, found); ok; ok = dos::FindNext(found)) {
    if (SameName(found.name, ArchiveName) || SameName(found.name, TempArchiveName)) continue;
    // Names starting with a dot are the host's hidden files.
    if (!found.name.empty() && found.name[0] == '.') continue;
    if (!Fits(directory.view(), found.name)) continue;
    TheFileList.Insert(TheFileList.MakeItem(directory + found.name, found.fileTime));
    ++SelectedCount;
  }
}

void DiskSearch::Tree(const ShortString& directory, const ShortString& mask) {
  if (dos::ConsoleIsTerminal() && directory.size() + mask.size() < ProgressWidth) {
    ShortString field = PadRight(directory + mask.view(), ' ', ProgressWidth);
    dos::WriteConsole((field + Fill('\b', ProgressWidth).view()).view());
  }
  InDir(directory, mask);
  dos::SearchRec found;
  ShortString pattern = directory + "*.*";
  for (bool ok = dos::FindFirst(pattern.view(), AnyEntry, found); ok; ok = dos::FindNext(found)) {
    if (IsDotName(found.name) || found.attributes != dos::AttrDirectory) continue;
    // The subdirectory is searched with "*.*" behind its name and backslash;
    // a path too long for that would be cut and could name the same
    // directory again, so such a subdirectory is not entered.
    if (!Fits(directory.view(), found.name + "\\", 3)) continue;
    Tree(directory + found.name + '\\', mask);
  }
}

}  // namespace

void SelectInDir(const ShortString& directory, const ShortString& mask) {
  DiskSearch().InDir(directory, mask);
}

void SelectTree(const ShortString& directory, const ShortString& mask) {
  DiskSearch().Tree(directory, mask);
}

void SelectFiles() {
  LeftOutReports reports;
  DiskSearch search;
  if (TheOptions.recursive && dos::ConsoleIsTerminal()) dos::WriteConsole(SelectText.selecting);
  TheFileList.Init();
  for (int i = 3; i <= Args.Count(); ++i) {
    ShortString p = Args.Get(i);
    if (Contains(p, '\\')) {
      // A full path too long for a string names nothing that could be
      // opened again: the pattern finds nothing, and the line says so.
      std::string full = dos::FullPath(p.view());
      if (!search.Fits("", full)) continue;
      p = ShortString(full);
    }
    if (!Contains(p, '*') && !Contains(p, '?')) {
      dos::SearchRec found;
      if (dos::FindFirst(p.view(), DirectoryMask, found) &&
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
    if (TheOptions.recursive)
      search.Tree(directory, mask);
    else
      search.InDir(directory, mask);
  }
  if (SelectedCount == 0) RunError(186);
  if (TheOptions.recursive) {
    // On a terminal the count overwrites the progress line; elsewhere it is
    // a line of its own.
    const bool terminal = dos::ConsoleIsTerminal();
    ShortString line = terminal ? ShortString("\r") : ShortString();
    line += SelectText.selected;
    line += DecimalString(SelectedCount).view();
    line += SelectText.selectedFiles;
    if (terminal) line += Fill(' ', 25).view();
    line += '\n';
    dos::WriteConsole(line.view());
  }
}

bool MatchesAny(const ShortString& name) {
  for (int i = 3; i <= Args.Count(); ++i)
    if (MatchName(Args.Get(i), name)) return true;
  return false;
}

}  // namespace kelvo
