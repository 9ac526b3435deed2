// Stored archives and texts. A small varied tree is archived with every
// command and switch family, by running the programs as a user does, and
// every archive written (every volume too) and the standard output of every
// run are compared with the ones kept in tests/data/golden/<case>/. Those
// were written by the programs as they are when the files were made, so any
// rework of the programs' internals must leave every byte and every text as
// it was. Every case runs with the threads the programs take by themselves
// and with KELVO_THREADS=1, 2, 3 and 16, all against the same stored files.
//
// What is left out of the comparison, exactly, and why:
//  - The archive's creation date and time: the 4 bytes at offset 4 of the
//    archive header, which starts at offset 0 of the file, or behind the stub
//    of a self-extracting archive. They hold the moment the header was
//    written. The test checks that they decode to a moment of the run and
//    sets them to 0 before the comparison; the stored archives hold 0 there.
//  - The stub in front of a self-extracting archive. It is this build's image
//    (a launcher and the gzip'd native extractor), whose bytes depend on the
//    compiler, the build type and the machine. It is checked against this
//    build's image instead, with the word at offset 18 equal to the image's
//    length. The stored file, NAME.EXE.archive, holds only the archive behind
//    the stub (an archive of its own), and that is compared byte for byte.
//  - In the texts (transcript.txt, one block per run: the command, standard
//    output, the exit status): the elapsed time after "Time of work: " and
//    the Russian time per file, written <time>; the rest of the archive date
//    line, written <date>; the scratch directory named in a directory rule
//    (" C:\TMP\KV1A2B3C4D "), written <TREE> or <OUT> with the dashes around
//    it placed as the rule places them for that text.
// The transcript ends with the files left on disk: name, size, modification
// time, read-only mark and a 32-bit FNV-1a hash of the contents (archives by
// name only, their bytes are compared above).
//
// Entry dates come from the files' modification times, which the test sets,
// and the programs read them in local time: every run gets TZ=UTC0.
//
// To write the stored files anew on purpose (after a change of behaviour
// that is meant), set KELVO_REGENERATE_GOLDEN=1:
//   KELVO_REGENERATE_GOLDEN=1 ctest --test-dir build -R '^Golden/'
// (the runs with one thread write them, the others skip). Each case then
// replaces its directory in the source tree instead of comparing; look at
// the change with git diff before committing it. A case that fails leaves
// what its runs wrote, masked as stored, in build/golden-written/<case>/,
// for diff -r.
#include <sys/stat.h>
#include <time.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "tests/e2e/harness.h"

namespace kelvo::e2e {
namespace {

namespace fs = std::filesystem;

// ---- The tree --------------------------------------------------------------------

// Seconds since 1970 of a moment in UTC, the time zone of every run.
time_t At(int year, int month, int day, int hour, int minute, int second) {
  struct tm t {};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return timegm(&t);
}

uint32_t NextRandom(uint32_t& state) {
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return state;
}

std::string Noise(size_t size, uint32_t seed) {
  std::string bytes;
  for (size_t i = 0; i < size; ++i) bytes += char(NextRandom(seed) >> 24);
  return bytes;
}

// Lines of words, at most 60 columns each, each ended by lineEnd, until the
// text holds at least `size` bytes.
std::string Prose(size_t size, std::string_view lineEnd, uint32_t seed,
                  const std::vector<std::string_view>& words) {
  std::string text, line;
  while (text.size() < size) {
    std::string_view word = words[NextRandom(seed) % words.size()];
    if (!line.empty() && line.size() + 1 + word.size() > 60) {
      text += line;
      text += lineEnd;
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word;
  }
  return text;
}

const std::vector<std::string_view> EnglishWords = {
    "the", "archive", "holds", "every", "file", "of", "a", "tree", "and", "its",
    "entries", "are", "copied", "block", "by", "block", "into", "the", "new", "one",
    "when", "nothing", "changed", "text", "lines", "end", "in", "carriage", "return",
    "line", "feed", "while", "data", "has", "runs", "of", "bytes", "volume", "disk"};
const std::vector<std::string_view> RussianWords = {
    "архив", "файл", "каталог", "диск", "строка", "текст", "данные", "том",
    "пароль", "комментарий", "и", "в", "на", "для", "отчет", "май"};

std::string English(size_t size, uint32_t seed, std::string_view lineEnd = "\r\n") {
  return Prose(size, lineEnd, seed, EnglishWords);
}

// Records of a table: a counter, a name and padding, with a long run of one
// byte after every 32 records.
std::string Records(int count, uint8_t fill) {
  std::string bytes;
  for (int i = 0; i < count; ++i) {
    for (int k = 0; k < 4; ++k) bytes += char((i >> (8 * k)) & 0xFF);
    char name[16];
    std::snprintf(name, sizeof name, "REC%05d", i);
    bytes += name;
    bytes += std::string(4, '\0');
    if (i % 32 == 31) bytes += std::string(300, char(fill));
  }
  return bytes;
}

std::string Repeat(std::string_view piece, size_t size) {
  std::string bytes;
  while (bytes.size() < size) bytes += piece;
  bytes.resize(size);
  return bytes;
}

struct TreeFile {
  std::string path;  // host path, "/" between directories, UTF-8
  std::string contents;
  time_t mtime;
  bool readOnly = false;
};

std::vector<TreeFile> Tree() {
  return {
      {"README", English(700, 1, "\n"), At(1993, 5, 1, 9, 15, 42)},  // LF only, no extension
      {"LETTER.TXT", English(2000, 2), At(1993, 5, 2, 14, 7, 3)},   // odd second
      {"BIG.TXT", English(40000, 3), At(1994, 1, 31, 23, 59, 58)},  // more than one block
      {"ENDCR.TXT", English(400, 4) + "last line ends in CR\r", At(1995, 2, 28, 12, 0, 0)},
      {"SHORT.TXT", "ok\r\n", At(1995, 3, 1, 0, 0, 2)},
      {"EMPTY.DAT", "", At(1980, 1, 1, 0, 0, 0)},
      {"S60.BIN", Repeat("0123456789", 60), At(1996, 6, 15, 8, 30, 0)},
      {"S61.BIN", Repeat("0123456789", 61), At(1996, 6, 15, 8, 30, 2)},
      {"NOISE.BIN", Noise(2500, 0x1234567u), At(1997, 7, 7, 7, 7, 8)},
      {"RECORDS.DAT", Records(600, 0xFF), At(1998, 8, 8, 18, 8, 8)},
      {"RO.TXT", English(300, 5), At(1999, 9, 9, 9, 9, 10), true},
      {"Привет.txt", Prose(500, "\r\n", 6, RussianWords), At(2000, 1, 1, 0, 0, 0)},
      {"SUB/INSIDE.TXT", English(900, 7), At(2001, 2, 3, 4, 5, 6)},
      {"SUB/TABLE.BIN", Records(150, 0x00), At(2002, 3, 4, 5, 6, 8)},
      {"SUB/DEEP/LAST.TXT", English(500, 8), At(2003, 4, 5, 6, 7, 8)},
      {"SUB/DEEP/NOISE.BIN", Noise(700, 0x89ABCDEFu), At(2004, 5, 6, 7, 8, 10)},
      {"Док/Отчет.txt", Prose(600, "\r\n", 9, RussianWords), At(2005, 6, 7, 8, 9, 10)},
  };
}

void BuildTree(const TempDir& dir) {
  for (const TreeFile& f : Tree()) {
    dir.WriteFile(f.path, f.contents);
    dir.SetMtime(f.path, f.mtime);
    if (f.readOnly) dir.SetReadOnly(f.path, true);
  }
}

// ---- Cases -----------------------------------------------------------------------

// The two directories of a case: the tree, and an empty one to extract into.
struct Places {
  const TempDir& tree;
  const TempDir& out;
};

struct CaseRun {
  // "kelvo", "kelvo-ru", or "./NAME.EXE": a self-extracting archive in the
  // working directory, run through sh as a user's shell runs it.
  std::string program;
  std::vector<std::string> args;
  // The archives (and volumes) the run writes, compared with the stored ones.
  std::vector<std::string> archives = {};
  bool inOut = false;  // runs in the directory `out` instead of the tree
  std::optional<std::string> input = std::nullopt;
  void (*before)(const Places&) = nullptr;  // changes made before the run
};

struct Case {
  const char* name;
  std::vector<CaseRun> runs;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

void CopyToOut(const Places& p, const std::string& name) {
  p.out.WriteFile(name, p.tree.ReadFile(name));
  p.out.SetMode(name, 0755);
}

const Case Cases[] = {
    // a with /r, then the archive listed (l and v), tested (t and c) by both
    // editions.
    {"AddRecursive",
     {{"kelvo", {"a", "/r", "ALL"}, {"ALL.KLV"}},
      {"kelvo", {"l", "ALL"}},
      {"kelvo", {"v", "ALL", "*.TXT", "S6?.BIN"}},
      {"kelvo", {"t", "ALL"}},
      {"kelvo-ru", {"l", "ALL"}},
      {"kelvo-ru", {"c", "ALL"}}}},
    // a of some files, n of all of them, a again of a file already in the
    // archive (moved to the end) and of a directory given by its name.
    {"AddNewAndReplace",
     {{"kelvo", {"a", "TOP", "*.TXT", "README"}, {"TOP.KLV"}},
      {"kelvo", {"n", "TOP", "*.*"}, {"TOP.KLV"}},
      {"kelvo", {"a", "TOP", "LETTER.TXT", "SUB"}, {"TOP.KLV"}},
      {"kelvo", {"l", "TOP"}}}},
    // f and u on an existing archive after files got newer (and older)
    // times, and /u on the command a.
    {"FreshenAndUpdate",
     {{"kelvo", {"a", "/r", "UPD"}, {"UPD.KLV"}},
      {"kelvo",
       {"f", "/r", "UPD"},
       {"UPD.KLV"},
       false,
       std::nullopt,
       [](const Places& p) {
         p.tree.WriteFile("LETTER.TXT", English(2100, 22));
         p.tree.SetMtime("LETTER.TXT", At(2010, 10, 10, 10, 10, 10));
         p.tree.SetMtime("SUB/DEEP/LAST.TXT", At(2011, 11, 11, 11, 11, 12));
         p.tree.SetMtime("NOISE.BIN", At(1990, 1, 2, 3, 4, 6));  // older: kept
         p.tree.WriteFile("NEW.TXT", English(800, 23));
         p.tree.SetMtime("NEW.TXT", At(2012, 12, 12, 12, 12, 12));
       }},
      {"kelvo",
       {"u", "/r", "UPD"},
       {"UPD.KLV"},
       false,
       std::nullopt,
       [](const Places& p) { p.tree.SetMtime("README", At(2013, 1, 2, 3, 4, 6)); }},
      {"kelvo", {"a", "/u", "UPD", "*.TXT"}, {"UPD.KLV"}},
      {"kelvo", {"l", "UPD"}}}},
    // m of a directory's files and of a read-only file: they are gone after.
    {"Move",
     {{"kelvo", {"m", "MOV", "SUB", "RO.TXT"}, {"MOV.KLV"}},
      {"kelvo", {"l", "MOV"}}}},
    // d with patterns (one in Cyrillic letters), then d without a pattern,
    // which does nothing.
    {"Delete",
     {{"kelvo", {"a", "/r", "DEL"}, {"DEL.KLV"}},
      {"kelvo", {"d", "DEL", "*.BIN", "Отчет.txt"}, {"DEL.KLV"}},
      {"kelvo", {"d", "DEL"}},
      {"kelvo", {"l", "DEL"}}}},
    // e /d into an empty directory: the text files leave the archive; then x
    // of the rest.
    {"ExtractAndDelete",
     {{"kelvo", {"a", "/r", "EXD"}, {"EXD.KLV"}},
      {"kelvo",
       {"e", "/d", "/y", "EXD", "*.TXT"},
       {"EXD.KLV"},
       true,
       std::nullopt,
       [](const Places& p) { CopyToOut(p, "EXD.KLV"); }},
      {"kelvo", {"x", "/y", "EXD"}, {}, true},
      {"kelvo", {"l", "EXD"}, {}, true}}},
    // /v: a set of volumes, written without questions (/y) and each one
    // tested (/t); then listed as a set.
    {"Volumes",
     {{"kelvo",
       {"a", "/r", "/y", "/t", "/v3", "VOL", "*.BIN", "*.DAT", "LETTER.TXT", "INSIDE.TXT"},
       {"VOL.KLV", "VOL.01A", "VOL.02A", "VOL.03A", "VOL.04A"}},
      {"kelvo", {"l", "/y", "/v1", "VOL"}}}},
    // /g: garbled entries, tested with the password, without it, and beside a
    // plain entry added later.
    {"Garble",
     {{"kelvo", {"a", "/gSecret", "GAR", "*.TXT", "*.BIN", "EMPTY.DAT"}, {"GAR.KLV"}},
      {"kelvo", {"t", "/gSECRET", "GAR"}},
      {"kelvo", {"t", "GAR"}},
      {"kelvo", {"a", "GAR", "README"}, {"GAR.KLV"}},
      {"kelvo", {"l", "GAR"}},
      {"kelvo", {"t", "/gsecret", "GAR"}}}},
    // /c: comments read from standard input, the empty one ending the
    // questions; the listing with and without /c.
    {"Comments",
     {{"kelvo",
       {"a", "/c", "COM", "LETTER.TXT", "README", "S60.BIN", "EMPTY.DAT"},
       {"COM.KLV"},
       false,
       "For the whole team\nОтчёт за май\n\nnever asked\n"},
      {"kelvo", {"l", "/c", "COM"}},
      {"kelvo", {"l", "COM"}}}},
    // s: a self-extracting archive, listed, tested and extracted by itself,
    // listed by the archiver and changed by it (it keeps its stub); /s on a.
    {"SelfExtracting",
     {{"kelvo", {"s", "/r", "SFX"}, {"SFX.EXE"}},
      {"./SFX.EXE", {"l"}},
      {"./SFX.EXE", {"t"}},
      // The first question (a directory to create) answered Always.
      {"./SFX.EXE", {"x"}, {}, true, "a", [](const Places& p) { CopyToOut(p, "SFX.EXE"); }},
      {"kelvo", {"l", "SFX.EXE"}},
      {"kelvo", {"d", "SFX.EXE", "*.BIN"}, {"SFX.EXE"}},
      {"kelvo", {"a", "/s", "SFXS", "*.TXT"}, {"SFXS.EXE"}}}},
    // s by the Russian archiver: its own stub, texts and dates.
    {"RussianSelfExtracting",
     {{"kelvo-ru", {"s", "/r", "SFXRU"}, {"SFXRU.EXE"}},
      {"kelvo-ru", {"l", "SFXRU.EXE"}},
      {"./SFXRU.EXE", {"l"}},
      {"./SFXRU.EXE", {"t", "*.TXT"}}}},
};

// ---- Masking ---------------------------------------------------------------------

// The directory as the programs name it: "C:", then the path upper-cased with
// backslashes (the scratch directories' paths are ASCII).
std::string DosForm(const std::string& hostPath) {
  std::string dos = "C:";
  for (char c : hostPath) dos += c == '/' ? '\\' : (c >= 'a' && c <= 'z') ? char(c - 32) : c;
  return dos;
}

// The narrowest directory rule: "Adding: " and a name padded to 14, plus 5.
constexpr size_t NarrowestRule = 8 + 14 + 5;

// A rule naming `dos` written as the rule for `placeholder`: the rule is
// w dashes with " NAME " placed after (w - its length) div 2 of them, or the
// text alone when it is not shorter than w. The scratch directories are made
// short enough that the text is always shorter, so w is the line's width.
bool MaskRule(std::string& line, const std::string& dos, const std::string& placeholder) {
  const std::string text = " " + dos + " ";
  size_t at = line.find(text);
  if (at == std::string::npos) return false;
  std::string dashes = line.substr(0, at) + line.substr(at + text.size());
  if (dashes.empty() || dashes.find_first_not_of('-') != std::string::npos) return false;
  const std::string shown = " " + placeholder + " ";
  size_t width = line.size();  // dashes and ASCII only
  size_t left = (width - shown.size()) / 2;
  line = std::string(left, '-') + shown + std::string(width - shown.size() - left, '-');
  return true;
}

struct Masks {
  std::string treeDos, outDos;
  bool russian;
};

std::string MaskText(const std::string& text, const Masks& m) {
  static const std::regex RussianFileTime("[ 0-9][0-9.][0-9] (сек|мин|час\\(ов\\))\\.$");
  static const std::vector<std::string> Lead = {"Time of work: ", "Время работы: "};
  static const std::vector<std::string> DateLead = {"Archive date -  ", "Дата создания -  "};
  std::string result;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    bool ended = end != std::string::npos;
    std::string line = text.substr(start, ended ? end - start : std::string::npos);
    start = ended ? end + 1 : text.size();
    bool done = false;
    for (const std::string& lead : Lead)
      if (!done && line.rfind(lead, 0) == 0) line = lead + "<time>", done = true;
    for (const std::string& lead : DateLead)
      if (!done && line.rfind(lead, 0) == 0) line = lead + "<date>", done = true;
    if (!done && m.russian) line = std::regex_replace(line, RussianFileTime, "<time>");
    if (!done) done = MaskRule(line, m.treeDos, "<TREE>");
    if (!done) done = MaskRule(line, m.outDos, "<OUT>");
    result += line;
    if (ended) result += '\n';
  }
  return result;
}

// ---- Archives --------------------------------------------------------------------

uint32_t Le32(const std::string& b, size_t at) {
  return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 |
         uint32_t(uint8_t(b[at + 2])) << 16 | uint32_t(uint8_t(b[at + 3])) << 24;
}

time_t FromDosTime(uint32_t packed) {
  return At(int((packed >> 25) & 0x7F) + 1980, int((packed >> 21) & 0x0F),
            int((packed >> 16) & 0x1F), int((packed >> 11) & 0x1F), int((packed >> 5) & 0x3F),
            int(packed & 0x1F) * 2);
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

const std::string& Image(bool russian) {
  static const std::string en = ReadBytes(KELVO_SFX_IMAGE_EN);
  static const std::string ru = ReadBytes(KELVO_SFX_IMAGE_RU);
  return russian ? ru : en;
}

std::string Visible(std::string_view bytes) {
  std::string shown;
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F) {
      shown += char(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      shown += hex;
    }
  }
  return shown;
}

// Where two archives first differ, with the entry of the stored one that
// holds that offset.
std::string FirstDifference(const std::string& got, const std::string& want) {
  size_t at = 0;
  while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
  std::ostringstream s;
  s << got.size() << " bytes written, " << want.size() << " stored; first difference at offset "
    << at;
  if (at < 8) return s.str() + " (archive header)";
  size_t pos = 8;
  while (pos + 3 <= want.size()) {
    size_t p = pos + 3;
    if (uint8_t(want[pos + 2]) & 0x02) p += 1 + uint8_t(want[p]);
    if (p >= want.size()) break;
    std::string name = want.substr(p + 1, uint8_t(want[p]));
    p += 1 + uint8_t(want[p]);
    if (p + 17 > want.size()) break;
    size_t end = p + 17 + Le32(want, p + 10);
    if (at < end) {
      s << " (entry " << Visible(name) << ", header at " << pos << ", data from " << p + 17 << ")";
      break;
    }
    pos = end;
  }
  return s.str();
}

// The archive part of a file the run wrote, with its creation date set to
// 0, and the name it is stored under. Checks the stub of a self-extracting
// archive and that the date is a moment of the run (from..to). The programs
// read the time of day and the date one after the other, so a run across
// midnight may pair one day's date with the other day's time: a date one day
// off is taken too.
std::string ArchivePart(const std::string& file, const std::string& label, bool russian,
                        time_t from, time_t to, std::string& storedName) {
  std::string bytes = ReadBytes(file);
  size_t header = 0;
  if (bytes.compare(0, 2, "MZ") == 0) {
    const std::string& image = Image(russian);
    EXPECT_GE(bytes.size(), 20u) << label;
    if (bytes.size() < 20) return "";
    header = uint8_t(bytes[18]) | size_t(uint8_t(bytes[19])) << 8;
    EXPECT_EQ(header, image.size()) << label << ": the word at offset 18 is not the stub's length";
    EXPECT_TRUE(bytes.compare(0, image.size(), image) == 0)
        << label << ": the stub is not this build's image";
    storedName += ".archive";
  }
  EXPECT_GE(bytes.size(), header + 8) << label;
  if (bytes.size() < header + 8) return "";
  std::string archive = bytes.substr(header);
  EXPECT_EQ(archive.substr(0, 2), std::string("\x37\x04", 2)) << label << ": no archive header";
  time_t created = FromDosTime(Le32(archive, 4));
  time_t earliest = from - from % 2;  // two-second steps
  bool inRun = false;
  for (time_t shift : {0, 86400, -86400})
    inRun = inRun || (created + shift >= earliest && created + shift <= to);
  EXPECT_TRUE(inRun) << label << ": created " << created << ", the run lasted from " << from
                     << " to " << to;
  for (size_t i = 4; i < 8; ++i) archive[i] = 0;
  return archive;
}

// ---- Disk ------------------------------------------------------------------------

std::string Fnv1a(const std::string& bytes) {
  uint32_t h = 2166136261u;
  for (unsigned char c : bytes) h = (h ^ c) * 16777619u;
  char hex[12];
  std::snprintf(hex, sizeof hex, "%08x", h);
  return hex;
}

std::string Listing(const TempDir& dir) {
  std::string text;
  for (const std::string& rel : dir.ListTree()) {
    text += rel;
    if (rel.back() != '/') {
      std::string bytes = dir.ReadFile(rel);
      if (bytes.compare(0, 2, "MZ") == 0 || bytes.compare(0, 2, "\x37\x04") == 0) {
        text += "  archive";
      } else {
        struct stat st {};
        stat(dir.PathOf(rel).c_str(), &st);
        char when[32];
        struct tm t;
        gmtime_r(&st.st_mtime, &t);
        std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &t);
        text += "  " + std::to_string(bytes.size()) + "  " + when +
                ((st.st_mode & S_IWUSR) ? "" : "  read-only") + "  " + Fnv1a(bytes);
      }
    }
    text += '\n';
  }
  return text;
}

// The lines of a text, split at LF, control characters shown as ^X.
std::vector<std::string> ShownLines(const std::string& text) {
  std::vector<std::string> lines(1);
  for (char c : text) {
    if (c == '\n') {
      lines.emplace_back();
    } else if (uint8_t(c) < 0x20) {
      lines.back() += '^';
      lines.back() += char(c + 0x40);
    } else {
      lines.back() += c;
    }
  }
  return lines;
}

// The first lines in which two texts differ, with their line numbers.
std::string LineDifferences(const std::string& got, const std::string& want) {
  std::vector<std::string> a = ShownLines(got), b = ShownLines(want);
  std::ostringstream s;
  int shown = 0;
  for (size_t i = 0; i < std::max(a.size(), b.size()) && shown < 6; ++i) {
    const std::string none = "(no line)";
    const std::string& x = i < a.size() ? a[i] : none;
    const std::string& y = i < b.size() ? b[i] : none;
    if (x == y) continue;
    s << "line " << i + 1 << "\n  written: " << x << "\n  stored:  " << y << "\n";
    ++shown;
  }
  return s.str();
}

// Replaces `dir` by the archives and the transcript.
void WriteFiles(const std::string& dir, const std::map<std::string, std::string>& archives,
                const std::string& transcript) {
  fs::remove_all(dir);
  fs::create_directories(dir);
  for (const auto& [name, bytes] : archives)
    std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
  std::ofstream(dir + "/transcript.txt", std::ios::binary) << transcript;
}

// ---- The test --------------------------------------------------------------------

// The programs take the time of day from time(), the kernel's coarse clock,
// which may stand a tick behind the precise one: the window of a run is read
// from both, so that the moment a program reads falls inside it.
time_t Now(bool start) {
  struct timespec precise, coarse;
  clock_gettime(CLOCK_REALTIME, &precise);
  clock_gettime(CLOCK_REALTIME_COARSE, &coarse);
  return start ? std::min(precise.tv_sec, coarse.tv_sec) : std::max(precise.tv_sec, coarse.tv_sec);
}

bool Regenerating() {
  const char* v = std::getenv("KELVO_REGENERATE_GOLDEN");
  return v != nullptr && std::string(v) == "1";
}

// A scratch directory whose name, as the programs show it, leaves dashes on
// both sides of a directory rule: under TMPDIR when that is short enough,
// else under /tmp.
std::unique_ptr<TempDir> ShortScratch() {
  auto dir = std::make_unique<TempDir>();
  if (DosForm(dir->Path()).size() + 2 < NarrowestRule) return dir;
  const char* old = std::getenv("TMPDIR");
  std::string saved = old != nullptr ? old : "";
  setenv("TMPDIR", "/tmp", 1);
  dir = std::make_unique<TempDir>();
  if (old != nullptr) setenv("TMPDIR", saved.c_str(), 1);
  else unsetenv("TMPDIR");
  EXPECT_LT(DosForm(dir->Path()).size() + 2, NarrowestRule) << dir->Path();
  return dir;
}

// Each case runs with the threads the programs take by themselves (0), and
// with KELVO_THREADS set to 1, 2, 3 and 16: the work done on several threads
// writes every byte and every text as one thread does.
using ThreadedCase = std::tuple<Case, int>;

std::string CaseLabel(const ThreadedCase& param) {
  const auto& [c, threads] = param;
  if (threads == 0) return c.name;
  return std::string(c.name) + "_" + std::to_string(threads) + (threads == 1 ? "Thread" : "Threads");
}

class StoredArchivesTest : public ::testing::TestWithParam<ThreadedCase> {};

TEST_P(StoredArchivesTest, EveryArchiveAndTextAsStored) {
  const Case& c = std::get<0>(GetParam());
  const int threads = std::get<1>(GetParam());
  // The stored files are written once, by the programs on one thread.
  if (Regenerating() && threads != 1) GTEST_SKIP() << "written by the case with one thread";
  std::unique_ptr<TempDir> tree = ShortScratch(), out = ShortScratch();
  TempDir launcherTmp("sfxtmp");
  Places places{*tree, *out};
  BuildTree(*tree);
  const Masks masks{DosForm(tree->Path()), DosForm(out->Path()), false};

  const std::string storedDir = std::string(KELVO_TEST_DATA) + "/golden/" + c.name;
  std::map<std::string, std::string> archives;  // stored name -> bytes
  std::string transcript;
  for (size_t i = 0; i < c.runs.size(); ++i) {
    const CaseRun& run = c.runs[i];
    SCOPED_TRACE("run " + std::to_string(i + 1) + ": " + run.program);
    if (run.before != nullptr) run.before(places);
    const TempDir& where = run.inOut ? *out : *tree;
    RunOptions options{.input = run.input, .cwd = where.Path(), .timeout = 120, .env = {"TZ=UTC0"}};
    if (threads != 0) options.env.push_back("KELVO_THREADS=" + std::to_string(threads));
    std::string program;
    bool selfExtracting = run.program.rfind("./", 0) == 0;
    if (selfExtracting) {
      program = "/bin/sh";
      options.args = {"-c", run.program + " \"$@\"", "sh"};
      options.args.insert(options.args.end(), run.args.begin(), run.args.end());
      options.env.push_back("TMPDIR=" + launcherTmp.Path());
    } else {
      program = RequireProgram(run.program);
      options.args = run.args;
    }
    time_t from = Now(true);
    RunResult r = e2e::Run(program, options);
    time_t to = Now(false);
    ASSERT_FALSE(r.timedOut) << r.out << r.err;
    EXPECT_TRUE(launcherTmp.List().empty()) << "the launcher left files behind";

    std::string command = (run.inOut ? "OUT $ " : "$ ") + run.program;
    for (const std::string& a : run.args) command += " " + a;
    Masks m = masks;
    m.russian = run.program == "kelvo-ru";
    transcript += command + "\n" + MaskText(r.out, m) + "[status " + std::to_string(r.status) +
                  "]\n\n";

    char step[24];
    std::snprintf(step, sizeof step, "%02zu-", i + 1);
    for (const std::string& name : run.archives) {
      std::string storedName = step + std::string(run.inOut ? "OUT-" : "") + name;
      if (!where.Exists(name)) {
        ADD_FAILURE() << name << " was not written by " << command;
        continue;
      }
      std::string bytes = ArchivePart(where.PathOf(name), storedName, run.program == "kelvo-ru",
                                      from, to, storedName);
      archives[storedName] = bytes;
    }
  }
  transcript += "# files in the tree\n" + Listing(*tree) + "\n# files in OUT\n" + Listing(*out);

  if (Regenerating()) {
    WriteFiles(storedDir, archives, transcript);
    std::printf("[golden] wrote %zu archives and the transcript into %s\n", archives.size(),
                storedDir.c_str());
    return;
  }

  bool same = true;
  std::set<std::string> stored;
  if (fs::is_directory(storedDir))
    for (const auto& e : fs::directory_iterator(storedDir)) stored.insert(e.path().filename());
  for (const auto& [name, bytes] : archives) {
    if (stored.count(name) == 0) {
      ADD_FAILURE() << name << " is not stored in " << storedDir;
      same = false;
      continue;
    }
    std::string want = ReadBytes(storedDir + "/" + name);
    if (bytes != want) {
      ADD_FAILURE() << name << ": " << FirstDifference(bytes, want);
      same = false;
    }
  }
  for (const std::string& name : stored) {
    if (name != "transcript.txt" && archives.count(name) == 0) {
      ADD_FAILURE() << name << " is stored, but no run wrote it";
      same = false;
    }
  }
  std::string wantText = ReadBytes(storedDir + "/transcript.txt");
  if (transcript != wantText) {
    ADD_FAILURE() << "the texts differ from " << storedDir << "/transcript.txt:\n"
                  << LineDifferences(transcript, wantText);
    same = false;
  }
  // What this run wrote, masked as stored, is kept for a closer look (diff -r)
  // when it differs.
  const std::string written = std::string(KELVO_BUILD_DIR) + "/golden-written/" + CaseLabel(GetParam());
  fs::remove_all(written);
  if (!same) {
    WriteFiles(written, archives, transcript);
    ADD_FAILURE() << "this run's archives and texts are in " << written
                  << "; if the change is meant, KELVO_REGENERATE_GOLDEN=1 stores them";
  }
}

INSTANTIATE_TEST_SUITE_P(Golden, StoredArchivesTest,
                         ::testing::Combine(::testing::ValuesIn(Cases),
                                            ::testing::Values(0, 1, 2, 3, 16)),
                         [](const ::testing::TestParamInfo<ThreadedCase>& info) {
                           return CaseLabel(info.param);
                         });

}  // namespace
}  // namespace kelvo::e2e
