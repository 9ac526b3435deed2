// The tree, the archivers, and archives compared without their dates.
#include "tests/api/api_fixture.h"

#include <cstdlib>
#include <chrono>
#include <ctime>
#include <fstream>
#include <iterator>

namespace kelvo::api_test {

namespace {

// Builds a fixed set of test files from seeded pseudo-random text and bytes, writes it to disk
// with known times, and helps tests run the programs, list entries and compare bytes or clock
// times. SetUp settles the time zone before the tree is written, and WriteTree can lay the same
// files down again in another directory. A seed must not be zero: shifts and xors of zero give
// zero forever.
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

// The text ends at the first line end at or past `size`; words still waiting in `line` are
// dropped. The joining space is not counted against 60, so a line can reach 61 characters.
std::string Lines(size_t size, const std::string& end, uint32_t seed) {
  static const char* words[] = {"the", "archive", "holds", "every", "file", "of", "a",
                                "tree", "block", "by", "text", "lines", "end", "data"};
  std::string text, line;
  while (text.size() < size) {
    std::string word = words[NextRandom(seed) % 14];
    if (!line.empty() && line.size() + word.size() > 60) {
      text += line + end;
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  return text;
}

}  // namespace

const std::vector<TreeFile>& TreeFiles() {
  static const std::vector<TreeFile> files = {
      {"BIG.TXT", Lines(80000, "\r\n", 7), "BIG.TXT"},
      {"EMPTY.DAT", "", "EMPTY.DAT"},
      {"ENDCR.TXT", Lines(3000, "\r\n", 9) + "last\r", "ENDCR.TXT"},
      {"LF.TXT", Lines(2500, "\n", 11), "LF.TXT"},
      {"NOISE.BIN", Noise(6000, 13), "NOISE.BIN"},
      {"S60.BIN", std::string(60, 'x'), "S60.BIN"},
      {"S61.BIN", std::string(61, 'y'), "S61.BIN"},
      {"SHORT.TXT", "a\r\n", "SHORT.TXT"},
      {"SUB/DEEP/RO.TXT", Lines(700, "\r\n", 17), "SUB\\DEEP\\RO.TXT", true},
      {"SUB/NOTE.TXT", Lines(400, "\r\n", 19), "SUB\\NOTE.TXT"},
      // "ПРИВЕТ.TXT": stored in code page 866.
      {"\xD0\x9F\xD0\xA0\xD0\x98\xD0\x92\xD0\x95\xD0\xA2.TXT", Lines(900, "\r\n", 23),
       "\x8F\x90\x88\x82\x85\x92.TXT"},
  };
  return files;
}

void ApiTest::SetUp() {
  // The programs and the library read file times in local time.
  setenv("TZ", "UTC0", 1);
  // Makes this process take up the TZ just set; the programs get theirs through Kelvo's
  // environment.
  tzset();
  WriteTree();
}

void ApiTest::WriteTree(const std::string& rel) {
  const std::string prefix = rel.empty() ? "" : rel + "/";
  time_t when = 741882422;  // 5 January 1993, 14:27:02 UTC
  for (const TreeFile& f : TreeFiles()) {
    Dir().WriteFile(prefix + f.path, f.contents);
    Dir().SetMtime(prefix + f.path, when);
    // A day, a minute and two seconds on, so no two files share a time and the seconds stay even,
    // as DOS times need.
    when += 86400 + 62;
    if (f.readOnly) Dir().SetReadOnly(prefix + f.path, true);
  }
}

e2e::RunResult ApiTest::Kelvo(std::vector<std::string> args, const std::string& input,
                              const std::string& program) {
  e2e::RunOptions options{.args = std::move(args), .env = {"TZ=UTC0"}};
  if (!input.empty()) options.input = input;
  e2e::RunResult r = Run(e2e::RequireProgram(program), options);
  EXPECT_EQ(r.status, 0) << r.out;
  return r;
}

Bytes ApiTest::ReadBytes(const std::string& rel) { return BytesOf(Dir().ReadFile(rel)); }

Bytes WithoutDate(Bytes archive) {
  size_t header = 0;
  // Behind an MZ stub the header starts at the little-endian word at offset 18: bytes 0x34 0x12
  // give 0x1234, so bytes 4664 to 4667 are cleared.
  if (archive.size() >= 20 && archive[0] == 'M' && archive[1] == 'Z')
    header = size_t(archive[18] | (archive[19] << 8));
  for (size_t i = header + 4; i < header + 8 && i < archive.size(); ++i) archive[i] = 0;
  return archive;
}

std::vector<api::Entry> EntriesOf(api::Reader& reader) {
  std::vector<api::Entry> entries;
  api::Entry entry;
  api::Status s;
  while ((s = reader.Next(entry)) == api::Status::Ok) entries.push_back(entry);
  // The loop stops on any status but Ok, so a read error must not pass for the end.
  EXPECT_EQ(s, api::Status::End);
  return entries;
}

std::string Text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }
Bytes BytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Milliseconds since midnight, local time.
uint32_t MsOfDayNow() {
  using namespace std::chrono;
  auto now = system_clock::now();
  time_t t = system_clock::to_time_t(now);
  tm local{};
  localtime_r(&t, &local);
  auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  return uint32_t(((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 1000 + ms);
}

// The distance between two times of day, across midnight.
int32_t Apart(uint32_t a, uint32_t b) {
  // From 23:59:59 (86399000) to 00:00:01 (1000) d is -86398000; adding a day gives 2000. The
  // result never exceeds half a day.
  int32_t d = int32_t(b) - int32_t(a);
  if (d < -43200000) d += 86400000;
  if (d > 43200000) d -= 86400000;
  return d < 0 ? -d : d;
}

}  // namespace kelvo::api_test
