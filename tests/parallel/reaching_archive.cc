// The archive of entries reaching into what the entry before left.
#include "tests/parallel/reaching_archive.h"

#include "densed/bit_stream.h"
#include "densed/densed.h"
#include "tests/densed/grouped_match.h"

namespace kelvo::testing {
namespace {

Bytes Pattern(size_t n, unsigned seed) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = uint8_t((i * (7 + 2 * seed) + i / 253 + seed * 31) % 251);
  return b;
}

// A StoredBlock holding bytes.
void AppendStored(Bytes& entry, const Bytes& bytes) {
  unsigned word = unsigned(bytes.size() + 2);
  entry.push_back(uint8_t(word));
  entry.push_back(uint8_t(word >> 8));
  entry.push_back(0);
  entry.push_back(0);
  entry.insert(entry.end(), bytes.begin(), bytes.end());
}

// A GroupedBlock of one match of length 3 at `distance` (distance code 29:
// 24577 to 32768).
void AppendMatchBlock(Bytes& entry, unsigned distance) {
  Bytes code(64, 0);
  BitWriter out(code.data());
  test::PutGroupedMatch(
      [&](unsigned value, unsigned n) {
        out.Put(value, n);
        out.Flush();
      },
      29, distance - 24577, 13);
  size_t size = out.Finish();
  entry.push_back(uint8_t(size));
  entry.push_back(uint8_t(size >> 8));
  entry.insert(entry.end(), code.begin(), code.begin() + long(size));
}

}  // namespace

Reaching ReachingArchive() {
  Reaching b;
  b.archive.Header();
  // The check value sums the blocks as they are written: here the short
  // block, then the match's three bytes.
  auto add = [&b](const std::string& name, const Bytes& data, const Bytes& contents,
                  size_t firstBlock) {
    EntrySpec e;
    e.name = name;
    e.method = 2;  // Densed
    e.data = data;
    e.contents = contents;
    e.checkValue = uint16_t(0x4038 + ReferenceBlockCheck(contents.data(), firstBlock) +
                            ReferenceBlockCheck(contents.data() + firstBlock,
                                                         contents.size() - firstBlock));
    b.archive.Entry(e);
    b.files.push_back({name, contents});
  };
  // The block half as the entries so far leave it.
  Bytes half;
  // An entry of a short block and a match reaching `at` bytes into the
  // block half; after it the block half holds the match's bytes over the
  // short block's, over what was there.
  auto reaching = [&](const std::string& name, const Bytes& shortBlock, unsigned at) {
    Bytes data;
    AppendStored(data, shortBlock);
    AppendMatchBlock(data, BlockSize - at);
    Bytes contents = shortBlock;
    for (unsigned i = 0; i < 3; ++i) contents.push_back(half[at + i]);
    for (size_t i = 0; i < shortBlock.size(); ++i) half[i] = shortBlock[i];
    for (unsigned i = 0; i < 3; ++i) half[i] = contents[shortBlock.size() + i];
    add(name, data, contents, shortBlock.size());
  };
  auto full = [&](const std::string& name, unsigned seed) {
    half = Pattern(BlockSize, seed);
    Bytes data;
    AppendStored(data, half);
    add(name, data, half, half.size());
  };
  for (unsigned k = 0; k < 12; ++k) {
    full("FULL" + std::to_string(k) + ".BIN", k + 1);
    reaching("REACH" + std::to_string(k) + ".BIN", Pattern(100 + k, 40 + k), 200);
  }
  full("BASE.BIN", 99);
  // Each short block shorter than the one before; the match reaches just
  // past it, into the bytes of the entry before.
  for (unsigned k = 0; k < 6; ++k) {
    const unsigned size = 600 - 80 * k;
    reaching("CHAIN" + std::to_string(k) + ".BIN", Pattern(size, 60 + k), size + 20);
  }
  // A short Stored text entry whose CRs, put back in the decoder's buffer,
  // run on into the block half; the entry after reaches into them.
  {
    std::string text;
    for (int i = 0; i < 17000; ++i) text += "\r\n";
    EntrySpec e;
    e.name = "LINES.TXT";
    e.flags = 0x01;  // text
    e.contents = ToBytes(text);
    e.data = WithoutCR(e.contents);
    e.checkValue = uint16_t(0x4038 + ReferenceBlockCheck(e.contents.data(), text.size()));
    b.archive.Entry(e);
    b.files.push_back({e.name, e.contents});
    for (size_t i = 0; i + BlockSize < text.size(); ++i) half[i] = uint8_t(text[BlockSize + i]);
    reaching("AFTERTXT.BIN", Pattern(100, 70), 201);
  }
  return b;
}

}  // namespace kelvo::testing
