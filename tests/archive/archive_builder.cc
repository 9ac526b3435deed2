// The archive builder of the tests and its reference computations.
#include "tests/archive/archive_builder.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace kelvo::testing {

namespace {

// Builds test archives in memory and computes the check values, keys and scrambling expected in
// them. The builder's appending methods add to one byte vector, bytes_, and return the builder, so
// the order of a chain of calls is the order in the file. Stored and StoredText fill an EntrySpec
// and hand it to Entry, which lays out the bytes and derives the sizes and check value left unset.
// Put16 and Put32 write numbers low byte first, so 0x0437 becomes 37 04. ScopedWorkDir gives a
// test a directory of its own for the files.
void Put16(Bytes& b, uint16_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void Put32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

}  // namespace

Bytes ToBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

uint16_t ReferenceBlockCheck(const uint8_t* p, size_t n) {
  unsigned s = 0;
  for (size_t i = 0; i < n; ++i) {
    s = (s + p[i]) % 65536;
    // Rotates left by one within 16 bits: the modulo drops the top bit and s >> 15 brings it back
    // at the bottom. For "abc" s becomes 0xC2, 0x248 and 0x556, and adding the length 3 gives
    // 0x559.
    s = ((s << 1) | (s >> 15)) % 65536;
  }
  return uint16_t((s + n) % 65536);
}

uint16_t ReferenceCheck(const Bytes& contents) {
  // For "abc", a single piece, the result is 0x4038 + 0x559 = 0x4591.
  unsigned sum = 0x4038;
  for (size_t at = 0; at < contents.size(); at += 32752) {
    size_t n = std::min<size_t>(32752, contents.size() - at);
    sum = (sum + ReferenceBlockCheck(contents.data() + at, n)) % 65536;
  }
  return uint16_t(sum);
}

uint16_t ReferenceKey(const std::string& password) {
  Bytes b;
  // The length goes in front as one byte, so "A" is checked as 01 41 and gives the key 0x88.
  b.push_back(uint8_t(password.size()));
  b.insert(b.end(), password.begin(), password.end());
  return ReferenceBlockCheck(b.data(), b.size());
}

void ReferenceGarble(uint8_t* p, size_t n, uint16_t key) {
  unsigned k = key;
  // XOR undoes itself, so the same call scrambles and unscrambles. Bytes are taken in pairs, and
  // the last byte of an odd length stays as it is.
  for (size_t i = 0; i + 1 < n; i += 2) {
    p[i] ^= uint8_t(k);
    p[i + 1] ^= uint8_t(k >> 8);
    k = ((k << 1) | (k >> 15)) & 0xFFFF;
  }
}

EntrySpec BadCodeLengthsEntry(const std::string& name) {
  Bytes block;
  uint32_t bits = 0;
  int count = 0;
  // Fills each byte from its lowest bit up. Full bytes leave at once, so at most 7 bits wait
  // between calls and a 16-bit value still fits.
  auto put = [&](uint32_t value, int n) {
    bits |= value << count;
    for (count += n; count >= 8; count -= 8, bits >>= 8) block.push_back(uint8_t(bits));
  };
  put(2, 2);  // a block with tables of its own
  put(0, 5);
  put(1, 5);
  put(0, 4);  // four code-length lengths: 16, 17, 18 none, 0 one bit
  for (int k = 0; k < 3; ++k) put(0, 4);
  put(1, 4);
  put(0xFFFF, 16);
  // The calls above add up to 48 bits, so nothing is left over and the block is 82 00 00 10 FF FF.
  if (count != 0) block.push_back(uint8_t(bits));
  EntrySpec bad;
  bad.name = name;
  bad.method = 2;
  bad.contents = ToBytes("anything at all");
  // The block's size, low byte first; the fixed 0 is right only while the block is under 256
  // bytes.
  bad.data = {uint8_t(block.size()), 0};
  bad.data.insert(bad.data.end(), block.begin(), block.end());
  return bad;
}

Bytes WithoutCR(const Bytes& text) {
  Bytes out;
  for (uint8_t c : text)
    if (c != 13) out.push_back(c);
  return out;
}

uint32_t DosTime(int year, int month, int day, int hours, int minutes, int seconds) {
  // Fields are not masked, so they must be in range. 1993-01-05 14:07:03 packs to 0x1A2570E1, the
  // same as 14:07:02, because seconds are halved.
  uint32_t date = (uint32_t(year - 1980) << 9) | (uint32_t(month) << 5) | uint32_t(day);
  uint32_t time = (uint32_t(hours) << 11) | (uint32_t(minutes) << 5) | uint32_t(seconds / 2);
  return (date << 16) | time;
}

ArchiveBuilder& ArchiveBuilder::SfxPrefix(size_t length) {
  return SfxPrefix(length, uint16_t(length));
}

ArchiveBuilder& ArchiveBuilder::SfxPrefix(size_t length, uint16_t word) {
  // At least 20 bytes, so that offsets 18 and 19 exist for any length; the resize below then cuts
  // a shorter prefix back, but never into "MZ".
  Bytes prefix(std::max<size_t>(length, 20), 0xE5);
  prefix[0] = 'M';
  prefix[1] = 'Z';
  prefix[18] = uint8_t(word);
  prefix[19] = uint8_t(word >> 8);
  prefix.resize(length < 2 ? 2 : length);
  bytes_.insert(bytes_.end(), prefix.begin(), prefix.end());
  return *this;
}

ArchiveBuilder& ArchiveBuilder::Header(uint8_t version, uint32_t created, uint16_t signature) {
  Put16(bytes_, signature);
  bytes_.push_back(version);
  bytes_.push_back(0);
  Put32(bytes_, created);
  return *this;
}

ArchiveBuilder& ArchiveBuilder::Stored(const std::string& name, const std::string& contents,
                                       uint16_t key) {
  EntrySpec layout;
  layout.name = name;
  layout.contents = ToBytes(contents);
  layout.data = layout.contents;
  if (key != 0) {
    layout.flags |= 0x04;
    // Every piece starts again from the unrotated key. Only data is scrambled: the check value is
    // taken from contents, which stay plain.
    for (size_t at = 0; at < layout.data.size(); at += 32752)
      ReferenceGarble(layout.data.data() + at, std::min<size_t>(32752, layout.data.size() - at), key);
  }
  return Entry(layout);
}

ArchiveBuilder& ArchiveBuilder::StoredText(const std::string& name, const std::string& contents) {
  EntrySpec layout;
  layout.name = name;
  layout.flags = 0x01;
  // Contents keep their CRs, so the original size and check value count them and the packed size
  // does not: "x\r\n" gives 3 and 2.
  layout.contents = ToBytes(contents);
  layout.data = WithoutCR(layout.contents);
  return Entry(layout);
}

ArchiveBuilder& ArchiveBuilder::Entry(const EntrySpec& layout) {
  Put16(bytes_, layout.signature);
  bytes_.push_back(layout.flags);
  if (layout.flags & 0x02) {
    bytes_.push_back(uint8_t(layout.comment.size()));
    bytes_.insert(bytes_.end(), layout.comment.begin(), layout.comment.end());
  }
  bytes_.push_back(uint8_t(layout.name.size()));
  bytes_.insert(bytes_.end(), layout.name.begin(), layout.name.end());
  Put16(bytes_, layout.attributes);
  Put32(bytes_, layout.fileTime);
  // The cast keeps the low 32 bits, so a test can ask for -1 and get FF FF FF FF in the file.
  Put32(bytes_, uint32_t(layout.originalSize.value_or(int64_t(layout.contents.size()))));
  Put32(bytes_, uint32_t(layout.packedSize.value_or(int64_t(layout.data.size()))));
  Put16(bytes_, layout.checkValue.value_or(ReferenceCheck(layout.contents)));
  bytes_.push_back(layout.method);
  bytes_.insert(bytes_.end(), layout.data.begin(), layout.data.end());
  return *this;
}

ArchiveBuilder& ArchiveBuilder::Raw(const Bytes& bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  return *this;
}

ArchiveBuilder& ArchiveBuilder::Raw(const std::string& bytes) { return Raw(ToBytes(bytes)); }

void ArchiveBuilder::WriteTo(const std::string& hostPath) const { WriteHostFile(hostPath, bytes_); }

void WriteHostFile(const std::string& hostPath, const Bytes& bytes) {
  std::ofstream out(hostPath, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + hostPath);
}

Bytes ReadHostFile(const std::string& hostPath) {
  std::ifstream in(hostPath, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + hostPath);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

ScopedWorkDir::ScopedWorkDir() {
  previous_ = std::filesystem::current_path().string();
  std::string pattern = (std::filesystem::temp_directory_path() / "kelvo-test-XXXXXX").string();
  // mkdtemp replaces the X's in the string itself, so pattern then names the new directory.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  std::filesystem::current_path(path_);
}

ScopedWorkDir::~ScopedWorkDir() {
  std::error_code ignored;
  // Leaves the directory before removing it; the error_code overloads keep a failure from throwing
  // out of the destructor.
  std::filesystem::current_path(previous_, ignored);
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace kelvo::testing
