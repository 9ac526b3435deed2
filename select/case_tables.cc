// The code page 866 case tables, built at compile time from the letter ranges.
#include "select/case_tables.h"

namespace kelvo {
namespace {

constexpr std::array<uint8_t, 256> MakeUpper() {
  std::array<uint8_t, 256> t{};
  for (int c = 0; c < 256; ++c) {
    int u = c;
    if (c >= 0x61 && c <= 0x7A) u = c - 0x20;       // a-z -> A-Z
    else if (c >= 0xA0 && c <= 0xAF) u = c - 0x20;  // а-п -> А-П
    else if (c >= 0xE0 && c <= 0xEF) u = c - 0x50;  // р-я -> Р-Я
    t[c] = static_cast<uint8_t>(u);
  }
  return t;
}

constexpr std::array<uint8_t, 256> MakeLower() {
  std::array<uint8_t, 256> t{};
  for (int c = 0; c < 256; ++c) {
    int l = c;
    if (c >= 0x41 && c <= 0x5A) l = c + 0x20;       // A-Z -> a-z
    else if (c >= 0x80 && c <= 0x8F) l = c + 0x20;  // А-П -> а-п
    else if (c >= 0x90 && c <= 0x9F) l = c + 0x50;  // Р-Я -> р-я
    t[c] = static_cast<uint8_t>(l);
  }
  return t;
}

}  // namespace

constinit const std::array<uint8_t, 256> UpperTable = MakeUpper();
constinit const std::array<uint8_t, 256> LowerTable = MakeLower();

void UpperString(ShortString& s) {
  char* p = s.data();
  for (size_t i = 0, n = s.size(); i < n; ++i)
    p[i] = static_cast<char>(UpperTable[static_cast<uint8_t>(p[i])]);
}

}  // namespace kelvo
