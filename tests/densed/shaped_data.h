// Inputs of the shapes the engine meets in files: records with repeats,
// machine code and bitmaps. Shared by the tests that compare encoders.
#pragma once
#include <cstdint>
#include <random>
#include <vector>

namespace kelvo::test {

inline std::vector<uint8_t> Structured(size_t n, uint32_t seed) {
  // Records with repeated fields, runs and noise: many chains, ties and
  // long matches in one input.
  std::mt19937 rng(seed);
  std::vector<uint8_t> v;
  while (v.size() < n) {
    switch (rng() % 5) {
      case 0:
        v.insert(v.end(), 3 + rng() % 300, uint8_t(rng() % 4));
        break;
      case 1:
        for (int k = 0; k < 20; ++k) v.push_back(uint8_t("RECORD-0123456789"[rng() % 17]));
        break;
      case 2:
        if (v.size() > 100) {
          size_t from = rng() % (v.size() - 50);
          size_t len = 3 + rng() % 40;
          for (size_t k = 0; k < len; ++k) v.push_back(v[from + k]);
        }
        break;
      case 3:
        for (int k = 0; k < 8; ++k) v.push_back(uint8_t(rng()));
        break;
      default:
        v.push_back(uint8_t('a' + rng() % 3));
    }
  }
  v.resize(n);
  return v;
}

// Machine code as a compiler lays it out: instructions of a few common
// opcodes, functions padded to 16 bytes with 0x00, 0x90 or 0xCC, zero-filled
// tables and address tables with high zero bytes. Its zero runs are many and
// short, each ended by one of a few bytes.
inline std::vector<uint8_t> CodeLike(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  const uint8_t ops[] = {0x48, 0x89, 0x8B, 0xE8, 0xFF, 0x0F, 0x85, 0x74, 0xC3, 0x41};
  std::vector<uint8_t> v;
  while (v.size() < n) {
    switch (rng() % 6) {
      case 0:
      case 1:
        for (int k = 0; k < 12; ++k) v.push_back(rng() % 3 ? ops[rng() % 10] : uint8_t(rng()));
        break;
      case 2: {
        const uint8_t pad[] = {0x00, 0x90, 0xCC};
        uint8_t b = pad[rng() % 3];
        do v.push_back(b); while (v.size() % 16 != 0);
        break;
      }
      case 3:
        for (int k = 0; k < 8; ++k) {
          v.push_back(uint8_t(rng()));
          v.push_back(uint8_t(rng() % 4));
          v.insert(v.end(), 2 + rng() % 6, 0);
        }
        break;
      case 4:
        if (rng() % 8 == 0) v.insert(v.end(), 16 + rng() % 3000, 0);
        break;
      default:
        v.insert(v.end(), 1 + rng() % 12, 0);
        v.push_back(ops[rng() % 10]);
    }
  }
  v.resize(n);
  return v;
}

// A bitmap of a few colours: rows of runs, most rows like the one above.
inline std::vector<uint8_t> ImageLike(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  const size_t width = 317;
  std::vector<uint8_t> row(width, 0xFF);
  std::vector<uint8_t> v;
  while (v.size() < n) {
    for (int change = 0; change < int(rng() % 4); ++change) {
      size_t from = rng() % width;
      size_t len = 1 + rng() % 60;
      uint8_t colour = uint8_t(rng() % 5 == 0 ? rng() : "\x00\x01\xFF\x80"[rng() % 4]);
      for (size_t k = from; k < width && k < from + len; ++k) row[k] = colour;
    }
    v.insert(v.end(), row.begin(), row.end());
  }
  v.resize(n);
  return v;
}

}  // namespace kelvo::test
