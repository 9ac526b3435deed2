// Archives written byte by byte for the command tests: Stored entries with
// their true check values, or any header fields a test wants (damaged data,
// odd methods, names, sizes), optionally behind a self-extractor prefix.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kelvo::commands_test {

constexpr uint8_t FlagText = 0x01, FlagComment = 0x02, FlagGarbled = 0x04;

// The DOS packed date/time.
uint32_t DosTime(int year, int month, int day, int hours, int minutes, int seconds);

struct TestEntry {
  std::string name;  // code page 866, "\" between directories
  std::string data;  // the entry data bytes as stored
  uint8_t flags = 0;
  std::string comment;  // written when flags has FlagComment
  uint16_t attributes = 0x20;
  uint32_t fileTime = DosTime(1993, 1, 5, 14, 7, 2);
  int64_t originalSize = -1;  // -1: data's size
  int64_t packedSize = -1;    // -1: data's size
  int checkValue = -1;        // -1: the check value of data as one Stored piece
  uint8_t method = 0;
};

// A Stored entry holding `data`.
TestEntry Stored(std::string name, std::string data);
// The check value of a file's contents cut in Stored pieces.
uint16_t StoredCheck(const std::string& data);

// The archive header (dated `created`) followed by the entries.
std::string ArchiveBytes(const std::vector<TestEntry>& entries,
                         uint32_t created = DosTime(1993, 1, 5, 14, 7, 3));
// A self-extractor prefix of `prefixLength` bytes ("MZ", the offset word at
// 18 pointing behind it) in front of an archive.
std::string WithSfxPrefix(const std::string& archive, size_t prefixLength = 64);

// Where one entry of an archive lies, as a walk over its bytes finds it.
struct EntrySpan {
  std::string name;
  uint8_t flags = 0;
  std::string comment;
  uint32_t originalSize = 0;
  uint32_t packedSize = 0;
  uint16_t checkValue = 0;
  uint8_t method = 0;
  size_t dataOffset = 0;  // first data byte in the archive
};
// The entries of a plain archive (no prefix); stops at the first header that
// does not fit.
std::vector<EntrySpan> ParseArchive(const std::string& bytes);

// The code page 866 byte 0xFB of the new-archive extension as the host
// spells it in file names (UTF-8).
inline const std::string TempExt =
    "\xE2\x88\x9A"
    "CA";

}  // namespace kelvo::commands_test
