// The same work on one thread and on several. Each case builds a tree of
// files, runs a list of commands in it (adding, freshening, volumes,
// scrambled entries, a self-extracting archive, testing and extracting, with
// questions answered from standard input) once with KELVO_THREADS=1 and
// again with 2, 3 and 16, always in the same directory, and compares what
// the runs leave: every file byte for byte (an archive's creation date
// aside) with its time and write permission, and every text the runs show with their exit statuses (the times
// of work aside).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"

namespace kelvo::e2e {
namespace {

namespace fs = std::filesystem;

uint32_t NextRandom(uint32_t& state) {
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return state;
}

std::string Noise(size_t size, uint32_t seed) {
  std::string bytes(size, '\0');
  for (char& c : bytes) c = char(NextRandom(seed) >> 24);
  return bytes;
}

// Lines of words from a small vocabulary, each ended by lineEnd.
std::string Prose(size_t size, uint32_t seed, const std::string& lineEnd = "\r\n") {
  static const char* const Words[] = {"block", "entry", "archive", "the", "of", "volume",
                                      "history", "match", "a", "text", "line", "worker",
                                      "thread", "order", "name", "disk", "code", "model"};
  std::string text, line;
  while (text.size() < size) {
    std::string word = Words[NextRandom(seed) % (sizeof Words / sizeof Words[0])];
    if (!line.empty() && line.size() + word.size() > 64) {
      text += line + lineEnd;
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  text.resize(size);
  return text;
}

// Fixed-size records with counters, names and padding.
std::string Records(size_t size) {
  std::string bytes;
  for (uint32_t i = 0; bytes.size() < size; ++i) {
    char record[32] = {};
    std::snprintf(record, sizeof record, "%08X REC%06u ", i * 2654435761u, i % 977);
    bytes.append(record, 28);
    bytes.append(4, char(i % 7 == 0 ? 0xFF : 0));
  }
  bytes.resize(size);
  return bytes;
}

// Noise broken by runs of one byte and by repeats of earlier noise, the
// longest of them leaving 4096 positions or more of a match uninserted.
std::string RunsAndRepeats(uint32_t seed) {
  std::string bytes = Noise(3000, seed);
  for (size_t run : {4094u, 4095u, 4096u, 4097u, 9000u, 40000u}) {
    bytes += std::string(run, char(run & 0xFF));
    bytes += Noise(700, seed + uint32_t(run));
    bytes += bytes.substr(bytes.size() / 3, run);  // a repeat of that length
  }
  return bytes;
}

struct File {
  std::string path;
  std::string contents;
  bool readOnly = false;  // no write permission for anyone
};

struct Step {
  std::string program;  // "kelvo" or "kelvo-ru"
  std::vector<std::string> args;
  std::string cwd = "";  // a subdirectory of the case's directory
  std::string input = "";
  // Files copied (from the case's directory into cwd, by their last name)
  // or changed before it.
  std::vector<std::string> copies = {};
  std::vector<File> changes = {};
};

struct Case {
  const char* name;
  std::vector<File> (*tree)();
  std::vector<Step> steps;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

std::vector<File> SizesAndKinds() {
  std::vector<File> files = {
      {"EMPTY.BIN", ""},
      {"ONE.BIN", "x"},
      {"TWO.TXT", "\r\n"},
      {"N32751.BIN", Noise(32751, 1)},
      {"N32752.BIN", Noise(32752, 2)},
      {"N32753.BIN", Noise(32753, 3), true},
      {"N65505.BIN", Noise(65505, 4)},
      {"NOISE.BIN", Noise(3 << 20, 5)},
      {"RECORDS.DAT", Records(1536 * 1024)},
      {"CRLF.TXT", Prose(2 << 20, 6)},
      {"LF.TXT", Prose(300000, 7, "\n")},
      {"RUNS.BIN", RunsAndRepeats(8)},
      {"MIXED.BIN", Prose(100000, 9) + Noise(50000, 10) + Prose(70000, 11)},
      {"SHORTCR.TXT", Prose(20000, 12) + "\r"},
  };
  return files;
}

std::vector<File> ManySmallFiles() {
  std::vector<File> files;
  uint32_t seed = 77;
  for (int i = 0; i < 360; ++i) {
    char name[40];
    std::snprintf(name, sizeof name, "T/D%d/F%03d.%s", i % 6, i, i % 3 == 0 ? "TXT" : "BIN");
    size_t size = NextRandom(seed) % 5000;
    std::string contents = i % 3 == 0   ? Prose(size, uint32_t(i))
                           : i % 3 == 1 ? Noise(size, uint32_t(i))
                                        : Records(size);
    files.push_back({name, contents});
  }
  return files;
}

// Prose and noise by turns, pieces of 20000 bytes: an entry of Densed
// blocks whose packed data is more than half its size.
std::string ProseAndNoise(size_t size, uint32_t seed) {
  std::string bytes;
  for (uint32_t i = 0; bytes.size() < size; ++i)
    bytes += i % 2 == 0 ? Prose(20000, seed + i) : Noise(20000, seed + i);
  bytes.resize(size);
  return bytes;
}

// Files large enough to be coded block by block on several threads, one at
// a time, beside small ones coded whole meanwhile; E.DAT has packed data
// enough to be decoded block by block on several threads too.
std::vector<File> LargeFiles() {
  return {{"A.TXT", Prose(400000, 21)},    {"B.BIN", Noise(280000, 22)},
          {"C.DAT", Records(300000)},      {"D.BIN", RunsAndRepeats(23)},
          {"E.DAT", ProseAndNoise(900000, 26)},
          {"SMALL1.TXT", Prose(3000, 24)}, {"SMALL2.BIN", Noise(2000, 25)}};
}

// Large files one after another, two small ones among them: the large
// files take the block coding in the order they are written, each waiting
// for the one before, while the small ones are coded whole meanwhile. (On
// more threads a file must be larger to be coded block by block: LL.TXT,
// over 64 blocks, is so on 16 threads too.)
std::vector<File> LargeFilesInARow() {
  return {{"L1.TXT", Prose(270000, 31)},         {"LL.TXT", Prose(2200000, 42)},
          {"L2.BIN", Noise(300000, 32)},
          {"L3.DAT", Records(280000)},           {"S1.TXT", Prose(5000, 33)},
          {"L4.DAT", ProseAndNoise(330000, 34)}, {"L5.TXT", Prose(280000, 35, "\n")},
          {"S2.BIN", Noise(3000, 36)},
          {"L6.BIN", RunsAndRepeats(37) + RunsAndRepeats(40) + RunsAndRepeats(41)},
          {"L7.TXT", Prose(270000, 38)}};
}

const Case Cases[] = {
    {"SizesAndKinds",
     SizesAndKinds,
     {{"kelvo", {"a", "ARC", "*.*"}},
      {"kelvo", {"t", "ARC"}},
      {"kelvo", {"x", "/y", "ARC"}, "OUT", "", {"ARC.KLV"}},
      {"kelvo", {"l", "ARC"}},
      // Changed files freshened: their entries coded anew, the others copied.
      {"kelvo",
       {"f", "ARC"},
       "",
       "",
       {},
       {{"CRLF.TXT", Prose(1 << 20, 13)}, {"ONE.BIN", "yz"}, {"RUNS.BIN", RunsAndRepeats(14)}}},
      {"kelvo", {"t", "ARC"}},
      // Extracted over the files there, the questions answered in turn.
      {"kelvo", {"x", "ARC"}, "OUT", std::string(40, 'y') + std::string(40, 'n'), {"ARC.KLV"}},
      {"kelvo-ru", {"a", "RU", "*.TXT", "*.DAT"}},
      {"kelvo-ru", {"t", "RU"}},
      {"kelvo", {"a", "/gOpen", "GAR", "*.TXT", "N*.BIN", "EMPTY.BIN"}},
      {"kelvo", {"t", "/gOpen", "GAR"}},
      {"kelvo", {"t", "GAR"}},
      {"kelvo", {"x", "/y", "/gOpen", "GAR"}, "GOUT", "", {"GAR.KLV"}},
      // (Only the tree's files: the archives written so far have times of
      // their own.)
      {"kelvo", {"a", "/y", "/t", "/v700", "VOL", "*.BIN", "*.TXT", "*.DAT"}},
      {"kelvo", {"s", "SFX", "*.TXT", "RECORDS.DAT", "RUNS.BIN"}},
      {"kelvo", {"t", "SFX.EXE"}},
      {"kelvo", {"e", "/y", "SFX.EXE", "*.TXT"}, "SOUT", "", {"SFX.EXE"}}}},
    {"LargeFiles",
     LargeFiles,
     {{"kelvo", {"a", "ARC", "*.*"}},
      {"kelvo", {"t", "ARC"}},
      {"kelvo", {"x", "/y", "ARC"}, "OUT", "", {"ARC.KLV"}},
      {"kelvo", {"l", "ARC"}},
      {"kelvo", {"a", "/gKey", "GAR", "A.TXT", "B.BIN", "E.DAT"}},
      {"kelvo", {"t", "/gKey", "GAR"}},
      {"kelvo", {"x", "/y", "/gKey", "GAR", "E.DAT"}, "GOUT", "", {"GAR.KLV"}},
      {"kelvo", {"a", "/y", "/v300", "VOL", "*.TXT", "*.BIN"}}}},
    // The tree in T, where the archive is written and updated; what is
    // extracted goes elsewhere, out of the way of /r.
    {"LargeFilesInARow",
     LargeFilesInARow,
     {{"kelvo", {"a", "ARC", "*.*"}},
      {"kelvo", {"t", "ARC"}},
      {"kelvo",
       {"u", "ARC", "*.*"},
       "",
       "",
       {},
       {{"L3.DAT", Records(290000)}, {"L6.BIN", Noise(300000, 39)}}},
      {"kelvo", {"t", "ARC"}}}},
    {"ManySmallFiles",
     ManySmallFiles,
     {{"kelvo", {"a", "/r", "ARC"}, "T"},
      {"kelvo", {"t", "ARC"}, "T"},
      {"kelvo", {"x", "/y", "ARC"}, "OUT", "", {"T/ARC.KLV"}},
      {"kelvo",
       {"u", "/r", "ARC"},
       "T",
       "",
       {},
       {{"T/D1/F001.BIN", Noise(9000, 1)}, {"T/D3/NEW.TXT", Prose(3000, 2)}, {"T/D5/F005.BIN", ""}}},
      {"kelvo", {"t", "ARC"}, "T"},
      // The directories answered for in turn: the first made, the second
      // not, the rest made.
      {"kelvo", {"x", "ARC"}, "OUT2", "yna", {"T/ARC.KLV"}},
      {"kelvo", {"e", "/d", "/y", "ARC", "*.TXT"}, "OUT3", "", {"T/ARC.KLV"}},
      {"kelvo", {"l", "ARC"}, "OUT3"},
      {"kelvo", {"a", "/r", "/y", "/t", "/v40", "VOL", "D2", "D4"}, "T"}}},
};

// The archive's creation date (4 bytes at offset 4 of its header, behind the
// stub of a self-extracting archive) set to 0.
std::string WithoutDate(std::string bytes) {
  size_t header = 0;
  if (bytes.compare(0, 2, "MZ") == 0 && bytes.size() >= 20)
    header = uint8_t(bytes[18]) | size_t(uint8_t(bytes[19])) << 8;
  if (bytes.size() >= header + 8 && bytes.compare(header, 2, "\x37\x04", 2) == 0)
    for (size_t i = 4; i < 8; ++i) bytes[header + i] = 0;
  return bytes;
}

// The times of work and the archive date lines masked.
std::string WithoutTimes(const std::string& text) {
  static const std::regex Lines("(Time of work: |Время работы: |Archive date -  |Дата создания -  ).*");
  static const std::regex RussianFileTime("[ 0-9][0-9.][0-9] (сек|мин|час\\(ов\\))\\.");
  return std::regex_replace(std::regex_replace(text, Lines, "$1<time>"), RussianFileTime, "<time>");
}

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Outcome {
  std::string transcript;
  std::map<std::string, std::string> files;  // path below the case's directory
  // Each file's time (the tree's fixed times, which extracted files take
  // from their entries; a file written by the run itself just "new") and
  // whether it may be written to.
  std::map<std::string, std::string> stamps;
};

std::string StampOf(const fs::path& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return "?";
  const bool fixed = st.st_mtime < 1262304000;  // before 2010: one of the tree's times
  return (fixed ? std::to_string(st.st_mtime) : std::string("new")) +
         ((st.st_mode & S_IWUSR) != 0 ? " writable" : " read-only");
}

Outcome RunCase(const Case& c, const TempDir& dir, int threads) {
  for (const auto& entry : fs::directory_iterator(dir.Path())) fs::remove_all(entry.path());
  // Fixed times, so that what freshening finds newer is the same in every
  // round: the tree's files older than the changed ones.
  for (const File& f : c.tree()) {
    dir.WriteFile(f.path, f.contents);
    dir.SetMtime(f.path, 1995, 5, 5, 12, 0, 0);
    if (f.readOnly)
      fs::permissions(dir.PathOf(f.path), fs::perms::owner_write | fs::perms::group_write |
                                               fs::perms::others_write,
                      fs::perm_options::remove);
  }
  Outcome outcome;
  for (const Step& step : c.steps) {
    const std::string cwd = step.cwd.empty() ? dir.Path() : dir.PathOf(step.cwd);
    fs::create_directories(cwd);
    for (const std::string& name : step.copies)
      fs::copy_file(dir.PathOf(name), cwd + "/" + fs::path(name).filename().string(),
                    fs::copy_options::overwrite_existing);
    for (const File& f : step.changes) {
      dir.WriteFile(f.path, f.contents);
      dir.SetMtime(f.path, 2001, 1, 2, 3, 4, 6);
    }
    RunOptions options{.args = step.args,
                       .input = step.input,
                       .cwd = cwd,
                       .timeout = 240,
                       .env = {"TZ=UTC0", "KELVO_THREADS=" + std::to_string(threads)}};
    RunResult r = Run(RequireProgram(step.program), options);
    EXPECT_FALSE(r.timedOut) << r.out << r.err;
    std::string command = step.cwd + "$ " + step.program;
    for (const std::string& a : step.args) command += " " + a;
    outcome.transcript += command + "\n" + WithoutTimes(r.out) + "[console]\n" +
                          WithoutTimes(r.err) + "[status " + std::to_string(r.status) + "]\n";
  }
  for (const auto& entry : fs::recursive_directory_iterator(dir.Path())) {
    if (!entry.is_regular_file()) continue;
    std::string rel = fs::relative(entry.path(), dir.Path()).string();
    outcome.files[rel] = WithoutDate(ReadBytes(entry.path()));
    outcome.stamps[rel] = StampOf(entry.path());
  }
  return outcome;
}

// The first line where two transcripts differ, with both forms.
std::string FirstDifference(const std::string& a, const std::string& b) {
  size_t line = 1, start = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (a[i] != b[i]) {
      size_t endA = a.find('\n', i), endB = b.find('\n', i);
      return "line " + std::to_string(line) + ":\n  one thread: " + a.substr(start, endA - start) +
             "\n  several:    " + b.substr(start, endB - start);
    }
    if (a[i] == '\n') ++line, start = i + 1;
  }
  return "one is longer, from line " + std::to_string(line);
}

class ThreadIdentityTest : public ::testing::TestWithParam<Case> {};

TEST_P(ThreadIdentityTest, SeveralThreadsLeaveWhatOneLeaves) {
  const Case& c = GetParam();
  TempDir dir;
  const Outcome one = RunCase(c, dir, 1);
  ASSERT_FALSE(HasFailure());
  // The runs did their work: every step that extracts found entries.
  ASSERT_NE(one.transcript.find("[status 0]"), std::string::npos) << one.transcript;
  // E.DAT's entry has more than eight blocks' worth (256 KB) of packed
  // data, so that it is decoded block by block on several threads.
  if (std::string(c.name) == "LargeFiles") {
    static const std::regex Line(" E\\.DAT +[0-9]+ +([0-9]+) +[0-9.]+ +Densed ");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(one.transcript, m, Line)) << one.transcript;
    EXPECT_GE(std::stoi(m[1].str()), 8 * 32768);
  }
  for (int threads : {2, 3, 16}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    const Outcome several = RunCase(c, dir, threads);
    EXPECT_TRUE(one.transcript == several.transcript)
        << FirstDifference(one.transcript, several.transcript);
    for (const auto& [name, bytes] : one.files) {
      auto it = several.files.find(name);
      if (it == several.files.end()) {
        ADD_FAILURE() << name << " is left by one thread only";
      } else if (it->second != bytes) {
        size_t at = 0;
        while (at < bytes.size() && at < it->second.size() && bytes[at] == it->second[at]) ++at;
        ADD_FAILURE() << name << " differs from byte " << at << " (sizes " << bytes.size() << ", "
                      << it->second.size() << ")";
      }
    }
    for (const auto& [name, bytes] : several.files)
      if (one.files.count(name) == 0) ADD_FAILURE() << name << " is left by several threads only";
    for (const auto& [name, stamp] : one.stamps)
      EXPECT_EQ(several.stamps.count(name) ? several.stamps.at(name) : "", stamp) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Trees, ThreadIdentityTest, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace kelvo::e2e
