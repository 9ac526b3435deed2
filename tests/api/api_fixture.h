// What the library's tests share: a tree of files of every kind an entry
// can be (Stored, Densed, CR LF text over several blocks, LF text, noise, an
// empty file, a read-only one, subdirectories, a Cyrillic name), the
// archivers run on it as a user runs them, and the archives' bytes compared
// with the creation date left out.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kelvo/kelvo.hpp"
#include "tests/e2e/harness.h"

namespace kelvo::api_test {

using Bytes = std::vector<uint8_t>;

// One file of the tree: its path below the tree ("/" between directories,
// UTF-8), its contents, and the name the archivers store it under (code
// page 866, upper case, "\" between directories).
struct TreeFile {
  std::string path;
  std::string contents;
  std::string stored;
  bool readOnly = false;
};

// The files of the tree, in the order the archivers add them (their stored
// names in DOS order).
const std::vector<TreeFile>& TreeFiles();

// A fixture with the tree written into Dir() (times fixed, every run in
// UTC), and the archivers at hand.
class ApiTest : public e2e::E2ETest {
 protected:
  void SetUp() override;
  // Writes the tree into the directory `rel` of Dir() ("" for Dir() itself).
  void WriteTree(const std::string& rel = "");
  // Runs the archiver (or kelvo-ru) in Dir() with these words; the run must
  // succeed.
  e2e::RunResult Kelvo(std::vector<std::string> args, const std::string& input = "",
                       const std::string& program = "kelvo");
  // A path in Dir().
  std::string Path(const std::string& rel) { return Dir().PathOf(rel); }
  Bytes ReadBytes(const std::string& rel);
};

// The archive's bytes with its creation date (the 4 bytes at offset 4 of its
// header, behind a self-extractor stub when there is one) set to 0.
Bytes WithoutDate(Bytes archive);

// Every entry of an archive, read through a Reader.
std::vector<api::Entry> EntriesOf(api::Reader& reader);

std::string Text(const Bytes& bytes);

// Milliseconds since midnight, local time (the clock the programs time
// entries by, read apart from them).
uint32_t MsOfDayNow();
// The distance between two times of day, across midnight.
int32_t Apart(uint32_t a, uint32_t b);
Bytes BytesOf(const std::string& text);

}  // namespace kelvo::api_test
