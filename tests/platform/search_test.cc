// Directory search: DOS wildcards, the attribute mask, the attributes
// given to host entries, "." and "..", and files too large to hold.
#include <sys/stat.h>
#include <utime.h>

#include <map>
#include <set>

#include "platform/dos.h"
#include "scratch.h"

namespace kelvo::dos {
namespace {

using Search = test::ScratchDir;

// name -> attributes of every entry found.
std::map<std::string, int> FindAll(std::string_view pattern, uint8_t mask,
                                   SearchFor purpose = SearchFor::Lookup,
                                   LeftOutListener* listener = nullptr) {
  std::map<std::string, int> all;
  SearchRec found;
  for (bool ok = FindFirst(pattern, mask, found, purpose, listener); ok; ok = FindNext(found))
    all[found.name] = found.attributes;
  return all;
}

std::set<std::string> Names(std::string_view pattern, uint8_t mask,
                            SearchFor purpose = SearchFor::Lookup,
                            LeftOutListener* listener = nullptr) {
  std::set<std::string> names;
  for (const auto& [name, attributes] : FindAll(pattern, mask, purpose, listener))
    names.insert(name);
  return names;
}

// Writes a line for every entry the searches it is given to leave out.
class LeftOutLines : public LeftOutListener {
 public:
  void TooLarge(std::string_view name) override {
    WriteOut("File [" + std::string(name) + "] is too large, skipped.\n");
  }
  void CaseTwin(std::string_view leftOut, std::string_view kept) override {
    WriteOut(std::string(leftOut) + " for " + std::string(kept) + "\n");
  }
  void BackslashName(std::string_view name) override {
    WriteOut("[" + std::string(name) + "] holds a backslash\n");
  }
};

void MakeTree() {
  test::WriteFile("a.txt", "aaa");
  test::WriteFile("B.TXT", "b");
  test::WriteFile("c.doc", "c");
  test::WriteFile("noext", "n");
  test::WriteFile("ab.t", "t");
  test::WriteFile("long.html", "h");
  test::WriteFile(".hidden", "h");
  test::WriteFile("ro.txt", "r");
  chmod("ro.txt", 0444);
  mkdir("Sub", 0755);
  test::WriteFile("Sub/inner.txt", "i");
  symlink("Sub", "link");
  symlink("nowhere", "dead");
  symlink("a.txt", "alias.txt");
  mkfifo("pipe", 0644);
}

TEST_F(Search, AttributesOfHostEntries) {
  MakeTree();
  std::map<std::string, int> expected = {
      {".", 0x10},         {"..", 0x10},      {"A.TXT", 0x20},  {"B.TXT", 0x20},
      {"C.DOC", 0x20},     {"NOEXT", 0x20},   {"AB.T", 0x20},   {"LONG.HTML", 0x20},
      {".HIDDEN", 0x22},   {"RO.TXT", 0x21},  {"SUB", 0x10},    {"LINK", 0x14},
      {"DEAD", 0x04},      {"ALIAS.TXT", 0x20}, {"PIPE", 0x04},
  };
  EXPECT_EQ(FindAll("*.*", 0x3F), expected);
  uint8_t attributes = 0;
  ASSERT_TRUE(GetAttributes("LINK", attributes));
  EXPECT_EQ(attributes, 0x14);
  ASSERT_TRUE(GetAttributes("link\\", attributes));
  EXPECT_EQ(attributes, 0x14);
  ASSERT_TRUE(GetAttributes("sub", attributes));
  EXPECT_EQ(attributes, 0x10);
  ASSERT_TRUE(GetAttributes("sub\\", attributes));
  EXPECT_EQ(attributes, 0x10);
  ASSERT_TRUE(GetAttributes(".HIDDEN", attributes));
  EXPECT_EQ(attributes, 0x22);
  EXPECT_FALSE(GetAttributes("MISSING", attributes));
}

TEST_F(Search, MaskSelectsSpecialEntries) {
  MakeTree();
  std::set<std::string> plain = {"A.TXT", "B.TXT", "C.DOC", "NOEXT",
                                 "AB.T",  "LONG.HTML", "RO.TXT", "ALIAS.TXT"};
  EXPECT_EQ(Names("*.*", 0x00), plain);
  EXPECT_EQ(Names("*.*", 0x21), plain);
  std::set<std::string> withDirs = plain;
  withDirs.insert({".", "..", "SUB"});
  EXPECT_EQ(Names("*.*", 0x10), withDirs);
  std::set<std::string> withHidden = plain;
  withHidden.insert(".HIDDEN");
  EXPECT_EQ(Names("*.*", 0x02), withHidden);
  std::set<std::string> withSystem = plain;
  withSystem.insert({"DEAD", "PIPE"});
  EXPECT_EQ(Names("*.*", 0x04), withSystem);
  // A link to a directory needs both bits.
  EXPECT_EQ(Names("link", 0x10), std::set<std::string>{});
  EXPECT_EQ(Names("link", 0x14), std::set<std::string>{"LINK"});
}

TEST_F(Search, WildcardPatterns) {
  MakeTree();
  struct Case {
    const char* pattern;
    std::set<std::string> names;
  } cases[] = {
      {"*.TXT", {"A.TXT", "B.TXT", "RO.TXT", "ALIAS.TXT"}},
      {"*.txt", {"A.TXT", "B.TXT", "RO.TXT", "ALIAS.TXT"}},
      {"?.TXT", {"A.TXT", "B.TXT"}},
      {"*", {"NOEXT"}},
      {"N*", {"NOEXT"}},
      {"*.T", {"AB.T"}},
      {"*.T*", {"A.TXT", "B.TXT", "RO.TXT", "ALIAS.TXT", "AB.T"}},
      {"*.HTM", {"LONG.HTML"}},
      {"A?", {}},
      {"A?.*", {"AB.T", "A.TXT"}},  // "?" also matches the padding
      {"??.*", {"A.TXT", "B.TXT", "C.DOC", "AB.T", "RO.TXT"}},
      {"*ZZZ.DOC", {"C.DOC"}},
      {"SUB\\*.*", {"INNER.TXT"}},
      {"sub/*.TXT", {"INNER.TXT"}},
      {"C:*.DOC", {"C.DOC"}},
      {"NOSUCHDIR\\*.*", {}},
      {"SUB\\", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Names(c.pattern, 0x00), c.names) << c.pattern;
  // "." and ".." match the patterns that match them, with the directory bit.
  EXPECT_EQ(Names("*", 0x10), (std::set<std::string>{".", "..", "NOEXT", "SUB"}));
  EXPECT_EQ(Names("SUB\\*.*", 0x10), (std::set<std::string>{".", "..", "INNER.TXT"}));
}

TEST_F(Search, NameWithoutWildcardsFindsThatEntry) {
  MakeTree();
  SearchRec found;
  ASSERT_TRUE(FindFirst("SUB", 0x10, found));
  EXPECT_EQ(found.name, "SUB");
  EXPECT_EQ(found.attributes, 0x10);
  EXPECT_FALSE(FindNext(found));
  EXPECT_FALSE(FindFirst("SUB", 0x00, found));
  ASSERT_TRUE(FindFirst("A.TXT", 0x00, found));
  EXPECT_EQ(found.name, "A.TXT");
  EXPECT_EQ(found.size, 3);
  EXPECT_FALSE(FindNext(found));
  ASSERT_TRUE(FindFirst("sub\\INNER.TXT", 0x3F, found));
  EXPECT_EQ(found.name, "INNER.TXT");
  ASSERT_TRUE(FindFirst("..", 0x10, found));
  EXPECT_EQ(found.name, "..");
  EXPECT_EQ(found.attributes, 0x10);
  EXPECT_FALSE(FindFirst("MISSING.TXT", 0x3F, found));
}

TEST_F(Search, RootHasNoDotEntries) {
  std::set<std::string> root = Names("\\*.*", 0x10);
  EXPECT_FALSE(root.empty());
  EXPECT_EQ(root.count("."), 0u);
  EXPECT_EQ(root.count(".."), 0u);
  EXPECT_EQ(Names("C:\\..", 0x10), std::set<std::string>{});
  EXPECT_EQ(Names("\\.", 0x10), std::set<std::string>{});
}

TEST_F(Search, SizeAndDateOfAnEntry) {
  test::WriteFile("dated.bin", std::string(1000, 'x'));
  struct tm when {};
  when.tm_year = 2001 - 1900;
  when.tm_mon = 8;
  when.tm_mday = 9;
  when.tm_hour = 10;
  when.tm_min = 11;
  when.tm_sec = 12;
  when.tm_isdst = -1;
  struct utimbuf times;
  times.actime = times.modtime = mktime(&when);
  utime("dated.bin", &times);
  SearchRec found;
  ASSERT_TRUE(FindFirst("DATED.BIN", 0x00, found));
  EXPECT_EQ(found.size, 1000);
  uint32_t expected = ((2001u - 1980u) << 25) | (9u << 21) | (9u << 16) | (10u << 11) |
                      (11u << 5) | 6u;
  EXPECT_EQ(found.fileTime, expected);
}

TEST_F(Search, HostNamesAreShownInCp866) {
  test::WriteFile("Файл.txt", "x");
  test::WriteFile("café.txt", "x");
  test::WriteFile("back\\slash", "x");
  std::set<std::string> expected = {"\x94\x80\x89\x8B.TXT", "CAF?.TXT"};
  EXPECT_EQ(Names("*.*", 0x00), expected);
  // A name with "?" in place of a missing character still opens.
  Handle h = OpenRead("CAF?.TXT");
  EXPECT_NE(h, NoHandle);
  Close(h);
}

// Host names that differ only in case are one DOS name. The search shows
// it once, for the host file spelt as the DOS name, else the first in byte
// order, and that is the file every lookup of the name reaches; each other
// one is handed to the reporter, once per run, when the search would have
// found it.
TEST_F(Search, NamesDifferingOnlyInCaseAreOneName) {
  test::WriteFile("UPPER.TXT", "u");
  test::WriteFile("upper.txt", "ll");
  test::WriteFile("Mixed.txt", "mmm");  // "M" comes before "m"
  test::WriteFile("mixed.TXT", "mmmm");
  mkdir("Data", 0755);
  test::WriteFile("data", "d");
  test::WriteFile("При.txt", "cyrillic");  // "П" comes before "п"
  test::WriteFile("при.TXT", "twin");
  test::ChildResult child = test::RunChild(
      [] {
        LeftOutLines lines;
        std::map<std::string, int64_t> sizes;
        SearchRec found;
        for (bool ok = FindFirst("*.*", 0x10, found, SearchFor::SelectingFiles, &lines); ok;
             ok = FindNext(found))
          sizes[found.name] = found.size;
        std::map<std::string, int64_t> expected = {
            {".", 0}, {"..", 0}, {"UPPER.TXT", 1}, {"MIXED.TXT", 3}, {"DATA", 0},
            {"\x8F\x90\x88.TXT", 8}};
        if (sizes != expected) return 1;
        // The lookups by the DOS name reach the same files; a name without
        // wildcards is found as the same one.
        for (const auto& [name, size] : expected) {
          if (name == "." || name == ".." || name == "DATA") continue;
          Handle h = OpenRead(name);
          if (h == NoHandle || Size(h) != size) return 2;
          Close(h);
          if (!FindFirst(name, 0x00, found) || found.size != size || found.name != name) return 3;
        }
        // A plain file that shares its DOS name with a directory is not found.
        if (FindFirst("*.*", 0x00, found)) {
          do
            if (found.name == "DATA") return 4;
          while (FindNext(found));
        }
        if (FindFirst("DATA", 0x00, found)) return 5;
        FlushOut();
        return 0;
      },
      "");
  EXPECT_EQ(child.status, 0) << child.output;
  EXPECT_EQ(child.output,
            "data for Data\n"
            "mixed.TXT for Mixed.txt\n"
            "upper.txt for UPPER.TXT\n"
            "при.TXT for При.txt\n")
      << child.output;
}

// The search for subdirectories hands out no plain file, whatever its mask;
// every other entry is looked at as before. A plain file still stands for
// its DOS name there: a directory whose name differs from it only in case
// is left out and reported.
TEST_F(Search, TheSearchForSubdirectoriesTakesNoPlainFile) {
  test::WriteFile("a.txt", "a");
  test::WriteFile(".hidden", "h");
  mkdir("Sub", 0755);
  symlink("Sub", "link");
  symlink("nowhere", "dead");
  mkfifo("pipe", 0644);
  test::WriteFile("Twin", "t");  // "T" comes before "t"
  mkdir("twin", 0755);
  test::ChildResult child = test::RunChild(
      [] {
        LeftOutLines lines;
        std::map<std::string, int> expected = {{".", 0x10},   {"..", 0x10},  {"SUB", 0x10},
                                               {"LINK", 0x14}, {"DEAD", 0x04}, {"PIPE", 0x04}};
        if (FindAll("*.*", 0x3F, SearchFor::SelectingDirectories, &lines) != expected) return 1;
        // The other searches still find the files.
        if (FindAll("*.*", 0x3F, SearchFor::SelectingFiles).count("TWIN") != 1) return 2;
        if (FindAll("*.*", 0x3F).count("A.TXT") != 1) return 3;
        FlushOut();
        return 0;
      },
      "");
  EXPECT_EQ(child.status, 0) << child.output;
  EXPECT_EQ(child.output, "twin for Twin\n");
}

// The selection of files to add leaves out files of 2 GiB or more with a
// line; every other search (the archive's own name, a volume, a file about to
// be overwritten) finds them with their true size.
TEST_F(Search, FilesOfTwoGigabytesAreLeftOutOnlyFromTheSelection) {
  int fd = open("huge.bin", O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, int64_t{1} << 31), 0);  // sparse
  close(fd);
  fd = open("under.bin", O_WRONLY | O_CREAT, 0644);
  ASSERT_EQ(ftruncate(fd, (int64_t{1} << 31) - 1), 0);
  close(fd);
  test::ChildResult child = test::RunChild(
      [] {
        LeftOutLines lines;
        std::set<std::string> first = Names("*.BIN", 0x00, SearchFor::SelectingFiles, &lines);
        std::set<std::string> again = Names("HUGE.BIN", 0x00, SearchFor::SelectingFiles, &lines);
        if (first != std::set<std::string>{"UNDER.BIN"} || !again.empty()) return 1;
        if (Names("*.BIN", 0x00) != std::set<std::string>{"HUGE.BIN", "UNDER.BIN"}) return 2;
        SearchRec found;
        if (!FindFirst("HUGE.BIN", 0x21, found) || found.size != int64_t{1} << 31) return 3;
        FlushOut();
        return 0;
      },
      "");
  EXPECT_EQ(child.status, 0) << child.output;
  // Named once, however often it is met.
  EXPECT_EQ(child.output, "File [huge.bin] is too large, skipped.\n");
}

// A host name holding a backslash is never found; the selection hears of
// the ones it would have taken: files that match in its search for files,
// directories in its search for subdirectories, nothing from a lookup.
TEST_F(Search, NamesHoldingABackslashAreLeftOutWithALine) {
  test::WriteFile("a\\b.txt", "x");
  test::WriteFile("c\\d.doc", "x");
  mkdir("e\\f", 0755);
  test::WriteFile("plain.txt", "x");
  test::ChildResult child = test::RunChild(
      [] {
        LeftOutLines lines;
        // A lookup tells nobody, even with a listener.
        if (Names("*.*", 0x3F, SearchFor::Lookup, &lines) !=
            std::set<std::string>{".", "..", "PLAIN.TXT"})
          return 1;
        WriteOut("files:\n");
        if (Names("*.TXT", 0x21, SearchFor::SelectingFiles, &lines) !=
            std::set<std::string>{"PLAIN.TXT"})
          return 2;
        WriteOut("directories:\n");
        Names("*.*", 0x3F, SearchFor::SelectingDirectories, &lines);
        FlushOut();
        return 0;
      },
      "");
  EXPECT_EQ(child.status, 0) << child.output;
  EXPECT_EQ(child.output,
            "files:\n"
            "[a\\b.txt] holds a backslash\n"
            "directories:\n"
            "[e\\f] holds a backslash\n");
}

// Every name that reaches a file, however it is written, gives its identity,
// and the search reports the same one.
TEST_F(Search, NamesOfOneFileShareItsIdentity) {
  mkdir("Sub", 0755);
  test::WriteFile("Sub/data.bin", "d");
  test::WriteFile("other.bin", "o");
  symlink("Sub/data.bin", "link.bin");
  FileId id, same, other;
  ASSERT_TRUE(IdentifyFile("SUB\\DATA.BIN", id));
  const std::string full = FullPath("sub\\data.bin");
  for (const std::string& name : {full, std::string("sub\\..\\SUB\\data.bin"),
                                  std::string("LINK.BIN")}) {
    ASSERT_TRUE(IdentifyFile(name, same)) << name;
    EXPECT_EQ(same, id) << name;
  }
  ASSERT_TRUE(IdentifyFile("OTHER.BIN", other));
  EXPECT_FALSE(other == id);
  EXPECT_FALSE(IdentifyFile("MISSING.BIN", other));
  EXPECT_FALSE(IdentifyFile("NUL", other));
  SearchRec found;
  ASSERT_TRUE(FindFirst("SUB\\*.BIN", 0x00, found));
  EXPECT_EQ(found.id, id);
}

}  // namespace
}  // namespace kelvo::dos
