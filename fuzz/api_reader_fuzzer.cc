// Fuzz target: the library's reader over arbitrary archive bytes in memory.
//
// The input is an archive held in memory, opened through the library's
// interface, walked to its end, and every entry tested and restored into
// memory. Byte 0 of the input chooses the case, the rest is the archive:
//   bit 0  a self-extractor prefix is put in front ("MZ", the word at offset
//          18 pointing behind the prefix)
//   bit 1  the password SECRET is given, so scrambled entries are
//          unscrambled
// (the same bits as the archive walk target's, whose seeds serve here too).
// Besides a crash, a sanitizer report, a leak or a hang, a finding is a call
// that ends with a status no walk of archive bytes can give, or a test and a
// restore of one entry that disagree. (An entry's original size is not
// checked by the format: a header whose size is wrong restores Good when its
// data and check value agree.)
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "kelvo/kelvo.hpp"

using namespace kelvo::api;

namespace {

bool WalkEnd(Status s) {
  return s == Status::End || s == Status::ReadFailed || s == Status::DamagedArchive;
}

bool OpenEnd(Status s) {
  return s == Status::ReadFailed || s == Status::NotAnArchive || s == Status::NewerVersion;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t mode = data[0];
  std::vector<uint8_t> bytes;
  if (mode & 1) {
    bytes.assign(32, 0);
    bytes[0] = 'M';
    bytes[1] = 'Z';
    bytes[18] = 32;
  }
  bytes.insert(bytes.end(), data + 1, data + size);
  ReadOptions options;
  if (mode & 2) options.password = "SECRET";

  Reader reader;
  Status opened = reader.OpenMemory(bytes.data(), bytes.size(), options);
  if (opened != Status::Ok) {
    if (!OpenEnd(opened)) std::abort();
    return 0;
  }
  Entry entry;
  Status s;
  int count = 0;
  while ((s = reader.Next(entry)) == Status::Ok && ++count < 5000) {
    std::vector<uint8_t> restored;
    EntryResult extracted = reader.Extract(entry, restored);
    EntryResult tested = reader.Test(entry);
    if (extracted.status != Status::Ok && extracted.status != Status::ReadFailed) std::abort();
    if (extracted.status != tested.status) std::abort();
    // An empty entry that is only tested compares its check value with the
    // one of no bytes; restored, it always agrees.
    if (extracted.status == Status::Ok && entry.packedSize != 0 &&
        extracted.outcome != tested.outcome)
      std::abort();
  }
  if (s != Status::Ok && !WalkEnd(s)) std::abort();
  return 0;
}
