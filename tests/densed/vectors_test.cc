// The entry-data vectors: each input file must give its entry data byte for
// byte, with the listed check value and text flag, and decode back.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "densed/block_check.h"
#include "densed/memory_entry.h"
#include "densed/text_reduction.h"
#include "test_data.h"

namespace kelvo {
namespace {

// Reads a tab-separated table into rows and holds the in-memory codec to the input and expected
// files that each row names. Rows of method 0 are checked with CompactText and BlockCheck alone;
// the others go through EncodeDensedEntry with the key from KeyOf. The decoder is fed the expected
// bytes, not the encoder's output, so a fault in one does not hide or cause a failure in the
// other. The row counts are fixed, so a short table fails.
struct Vector {
  std::string name, password;
  unsigned flags = 0, method = 0;
  size_t originalSize = 0, packedSize = 0;
  unsigned checkValue = 0;
};

// The flags and check columns are hexadecimal, the other numbers decimal; stoul throws on a field
// without digits. An unreadable file gives no rows.
std::vector<Vector> ReadVectors() {
  std::vector<uint8_t> bytes = test::ReadDataFile("vectors/vectors.tsv");
  std::istringstream in(std::string(bytes.begin(), bytes.end()));
  std::string line;
  std::getline(in, line);  // column names
  std::vector<Vector> vectors;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    std::istringstream fields(line);
    Vector v;
    std::string flags, method, original, packed, check;
    std::getline(fields, v.name, '\t');
    std::getline(fields, v.password, '\t');
    std::getline(fields, flags, '\t');
    std::getline(fields, method, '\t');
    std::getline(fields, original, '\t');
    std::getline(fields, packed, '\t');
    std::getline(fields, check, '\t');
    v.flags = unsigned(std::stoul(flags, nullptr, 16));
    v.method = unsigned(std::stoul(method));
    v.originalSize = std::stoul(original);
    v.packedSize = std::stoul(packed);
    v.checkValue = unsigned(std::stoul(check, nullptr, 16));
    vectors.push_back(v);
  }
  return vectors;
}

// The key of a password: the BlockCheck of its upper-cased form as a
// length-prefixed string.
uint16_t KeyOf(const std::string& password) {
  // The length byte comes first: "ab" is summed as 2, 'A', 'B'.
  std::vector<uint8_t> bytes = {uint8_t(password.size())};
  for (char c : password) bytes.push_back(uint8_t(std::toupper(static_cast<unsigned char>(c))));
  return BlockCheck(bytes.data(), bytes.size());
}

TEST(Vectors, DensedEntriesMatchByteForByte) {
  std::vector<Vector> vectors = ReadVectors();
  ASSERT_EQ(vectors.size(), 10u);
  int densed = 0;
  for (const Vector& v : vectors) {
    SCOPED_TRACE(v.name + (v.password.empty() ? "" : " garbled"));
    std::vector<uint8_t> input = test::ReadDataFile("vectors/" + v.name);
    // One input can serve two rows, plain (.den) and garbled (.G.den).
    std::vector<uint8_t> expected =
        test::ReadDataFile("vectors/" + v.name + (v.password.empty() ? ".den" : ".G.den"));
    ASSERT_EQ(input.size(), v.originalSize);
    ASSERT_EQ(expected.size(), v.packedSize);
    uint16_t key = v.password.empty() ? 0 : KeyOf(v.password);
    bool text = (v.flags & 1) != 0;
    if (v.method == 0) {
      // Stored entries (60 bytes or less): the text reduction of one piece.
      std::vector<uint8_t> piece = input;
      size_t out = piece.size();
      // CompactText works in place and returns how many bytes it took out, so the rest of the
      // piece is cut off below.
      if (text) out -= CompactText(piece.data(), piece.size());
      piece.resize(out);
      EXPECT_EQ(piece, expected);
      // The check covers the input before reduction; the cast wraps the int sum to 16 bits.
      EXPECT_EQ(uint16_t(CheckStart + BlockCheck(input.data(), input.size())), v.checkValue);
      continue;
    }
    ++densed;
    ASSERT_EQ(v.method, 2u);
    EncodedEntry entry = EncodeDensedEntry(input.data(), input.size(), key);
    EXPECT_EQ(entry.isText, text);
    EXPECT_EQ(entry.checkValue, v.checkValue);
    EXPECT_EQ(entry.data.size(), expected.size());
    EXPECT_TRUE(entry.data == expected);
    DecodedEntry back = DecodeDensedEntry(expected.data(), expected.size(), text, key);
    EXPECT_EQ(back.result, CodecResult::Done);
    EXPECT_EQ(back.checkValue, v.checkValue);
    EXPECT_TRUE(back.data == input);
  }
  // The other two of the ten rows are stored.
  EXPECT_EQ(densed, 8);
}

}  // namespace
}  // namespace kelvo
