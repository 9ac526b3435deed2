// Test helper: writes archive files byte by byte from the archive layout, so
// that readers can be tested on exactly the bytes they meet, including
// damaged headers, self-extractor prefixes of any length and stray bytes. It
// is written independently of the archive library: its check values and
// scrambling are computed here from their definitions.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelvo::testing {

using Bytes = std::vector<uint8_t>;

Bytes ToBytes(const std::string& s);

// Check value of file contents cut into pieces of 32752 bytes: 0x4038 plus
// the rotate-and-add check of every piece.
uint16_t ReferenceCheck(const Bytes& contents);
uint16_t ReferenceBlockCheck(const uint8_t* p, size_t n);
// The key of a /g password (as typed after upper-casing).
uint16_t ReferenceKey(const std::string& password);
// Scrambles (or unscrambles) one piece in place.
void ReferenceGarble(uint8_t* p, size_t n, uint16_t key);
// CR LF text without its CRs.
Bytes WithoutCR(const Bytes& text);
// MS-DOS packed date/time.
uint32_t DosTime(int year, int month, int day, int hours, int minutes, int seconds);

// One entry as laid out in the file. Fields left at their defaults are
// derived: sizes from the data, the check value from the contents.
struct EntrySpec {
  uint16_t signature = 0x0337;
  uint8_t flags = 0;
  std::string comment;  // written exactly when flags has 0x02
  std::string name;
  uint16_t attributes = 0x20;
  uint32_t fileTime = DosTime(1993, 1, 5, 14, 7, 2);
  std::optional<int64_t> originalSize;  // default: contents.size()
  std::optional<int64_t> packedSize;    // default: data.size()
  std::optional<uint16_t> checkValue;   // default: ReferenceCheck(contents)
  uint8_t method = 0;
  Bytes contents;  // the file the entry stands for
  Bytes data;      // the entry data bytes written after the header
};

// A Densed entry of the given name whose one block's code-length table
// gives only symbol 0 a code (one bit, 0): the 1 bits after it match no
// code-length code.
EntrySpec BadCodeLengthsEntry(const std::string& name);

class ArchiveBuilder {
 public:
  // A self-extractor prefix of `length` bytes: "MZ", filler, and the word at
  // offset 18 holding `word` (by default the length itself).
  ArchiveBuilder& SfxPrefix(size_t length);
  ArchiveBuilder& SfxPrefix(size_t length, uint16_t word);
  // The 8-byte archive header.
  ArchiveBuilder& Header(uint8_t version = 16, uint32_t created = DosTime(1993, 1, 5, 14, 7, 3),
                         uint16_t signature = 0x0437);
  // A Stored entry of the contents, unscrambled (or scrambled under key),
  // with the attributes and date of the layout's defaults.
  ArchiveBuilder& Stored(const std::string& name, const std::string& contents, uint16_t key = 0);
  // A Stored text entry: FlagText, the CRs removed from the data.
  ArchiveBuilder& StoredText(const std::string& name, const std::string& contents);
  ArchiveBuilder& Entry(const EntrySpec& layout);
  // Any bytes, as they are.
  ArchiveBuilder& Raw(const Bytes& bytes);
  ArchiveBuilder& Raw(const std::string& bytes);

  const Bytes& bytes() const { return bytes_; }
  // Writes the bytes to a host file.
  void WriteTo(const std::string& hostPath) const;

 private:
  Bytes bytes_;
};

// Host file helpers.
void WriteHostFile(const std::string& hostPath, const Bytes& bytes);
Bytes ReadHostFile(const std::string& hostPath);

// A fresh temporary directory made the working directory for the lifetime
// of the object (the previous one is restored afterwards).
class ScopedWorkDir {
 public:
  ScopedWorkDir();
  ~ScopedWorkDir();
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string previous_;
};

}  // namespace kelvo::testing
