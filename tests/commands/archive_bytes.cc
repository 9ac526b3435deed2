// Archives written byte by byte for the command tests.
#include "tests/commands/archive_bytes.h"

#include <algorithm>

#include "densed/block_check.h"

namespace kelvo::commands_test {
namespace {

// Writes the low byte first whatever the host's byte order, and drops bits above 16: 0x0437 goes
// out as 37 04.
void Word(std::string& out, uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
void Long(std::string& out, uint32_t v) {
  Word(out, v & 0xFFFF);
  Word(out, v >> 16);
}

}  // namespace

uint32_t DosTime(int year, int month, int day, int hours, int minutes, int seconds) {
  // Years count from 1980 in the bits above the month and day: 1993-01-05 gives 13, 1 and 5,
  // packed as 0x1A25.
  uint32_t date = static_cast<uint32_t>(((year - 1980) << 9) | (month << 5) | day);
  // Seconds are halved to fit five bits, so 14:07:02 and 14:07:03 both pack to 0x70E1.
  uint32_t time = static_cast<uint32_t>((hours << 11) | (minutes << 5) | (seconds / 2));
  return (date << 16) | time;
}

uint16_t StoredCheck(const std::string& data) {
  uint16_t sum = kelvo::CheckStart;
  const auto* p = reinterpret_cast<const uint8_t*>(data.data());
  // Each piece is checked on its own and the results add up modulo 65536; 40000 bytes make pieces
  // of 32752 and 7248. Empty data skips the loop and gives CheckStart.
  for (size_t at = 0; at < data.size(); at += 32752) {
    size_t n = std::min<size_t>(32752, data.size() - at);
    sum = static_cast<uint16_t>(sum + kelvo::BlockCheck(p + at, n));
  }
  return sum;
}

TestEntry Stored(std::string name, std::string data) {
  TestEntry e;
  e.name = std::move(name);
  e.data = std::move(data);
  return e;
}

std::string ArchiveBytes(const std::vector<TestEntry>& entries, uint32_t created) {
  std::string out;
  Word(out, 0x0437);
  out += static_cast<char>(16);
  out += static_cast<char>(0);
  Long(out, created);
  for (const TestEntry& e : entries) {
    Word(out, 0x0337);
    out += static_cast<char>(e.flags);
    if (e.flags & FlagComment) {
      // The length takes one byte, so a comment must stay within 255 bytes for ParseArchive to
      // find the name after it.
      out += static_cast<char>(e.comment.size());
      out += e.comment;
    }
    out += static_cast<char>(e.name.size());
    out += e.name;
    Word(out, e.attributes);
    Long(out, e.fileTime);
    // A field set to zero or more is written as given while the data still goes out whole, so a
    // header can disagree with its data.
    Long(out, static_cast<uint32_t>(e.originalSize < 0 ? e.data.size() : e.originalSize));
    Long(out, static_cast<uint32_t>(e.packedSize < 0 ? e.data.size() : e.packedSize));
    Word(out, static_cast<uint32_t>(e.checkValue < 0 ? StoredCheck(e.data) : e.checkValue));
    out += static_cast<char>(e.method);
    out += e.data;
  }
  return out;
}

std::vector<EntrySpan> ParseArchive(const std::string& bytes) {
  auto byte = [&](size_t at) { return static_cast<uint8_t>(bytes[at]); };
  auto word = [&](size_t at) { return static_cast<uint32_t>(byte(at) | (byte(at + 1) << 8)); };
  auto dword = [&](size_t at) { return word(at) | (word(at + 2) << 16); };
  std::vector<EntrySpan> spans;
  // Skips the archive header: mark word, two single bytes and the four-byte date.
  size_t at = 8;
  while (at + 3 <= bytes.size() && word(at) == 0x0337) {
    EntrySpan e;
    e.flags = byte(at + 2);
    at += 3;
    if (e.flags & FlagComment) {
      size_t c = byte(at);
      e.comment = bytes.substr(at + 1, c);
      at += 1 + c;
    }
    if (at >= bytes.size()) break;
    size_t n = byte(at);
    e.name = bytes.substr(at + 1, n);
    at += 1 + n;
    // The fixed fields take 17 bytes, of which the attributes and time (the first six) are
    // skipped. An entry cut off here is not listed.
    if (at + 17 > bytes.size()) break;
    e.originalSize = dword(at + 6);
    e.packedSize = dword(at + 10);
    e.checkValue = static_cast<uint16_t>(word(at + 14));
    e.method = byte(at + 16);
    at += 17;
    e.dataOffset = at;
    spans.push_back(e);
    // Steps by the header's packed size, not by the bytes present; one reaching past the end stops
    // the walk with its entry already listed.
    at += e.packedSize;
  }
  return spans;
}

std::string WithSfxPrefix(const std::string& archive, size_t prefixLength) {
  std::string prefix(prefixLength, '\0');
  prefix[0] = 'M';
  prefix[1] = 'Z';
  // The offset word is low byte first, 64 giving 40 00. The prefix needs at least 20 bytes to hold
  // it, and at most 65535 for the length to fit.
  prefix[18] = static_cast<char>(prefixLength & 0xFF);
  prefix[19] = static_cast<char>((prefixLength >> 8) & 0xFF);
  return prefix + archive;
}

}  // namespace kelvo::commands_test
