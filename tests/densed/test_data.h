// Helpers shared by the engine tests: reading test data files and making
// inputs of known shapes.
#pragma once
#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace kelvo::test {

inline std::vector<uint8_t> ReadDataFile(const std::string& relative) {
  std::ifstream in(std::string(KELVO_TEST_DATA) + "/" + relative, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed, unsigned alphabet = 256) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(n);
  for (auto& b : v) b = uint8_t(rng() % alphabet);
  return v;
}

// Words from a small vocabulary in lines ending with the given line break.
inline std::vector<uint8_t> TextBytes(size_t n, uint32_t seed, bool crlf) {
  static const char* const words[] = {"the", "quick", "brown", "fox", "jumps", "over", "lazy",
                                      "dog", "archive", "block", "history", "match", "of",
                                      "and", "a", "to", "in", "is", "data", "file"};
  std::mt19937 rng(seed);
  std::vector<uint8_t> v;
  size_t column = 0;
  while (v.size() < n) {
    std::string w = words[rng() % 20];
    if (column + w.size() > 60) {
      if (crlf) v.push_back(13);
      v.push_back(10);
      column = 0;
    } else if (column != 0) {
      v.push_back(' ');
      ++column;
    }
    v.insert(v.end(), w.begin(), w.end());
    column += w.size();
  }
  v.resize(n);
  return v;
}

}  // namespace kelvo::test
