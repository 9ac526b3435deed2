// Compile-time conversion of UTF-8 string literals into code page 866 bytes,
// so the Russian texts stay readable in the source and are stored as the
// one-byte characters the programs work with. A character without a code
// page 866 form stops the build.
//
//   const char* text = CP866("Архив удален. ");
#pragma once
#include <cstddef>

namespace kelvo::cp866 {

// Unicode code points of the bytes 0x80 to 0xFF.
inline constexpr char32_t UpperHalf[128] = {
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  // 80
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,  // 90
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  // A0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,  // E0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
    0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0,
};

template <size_t N>
struct Utf8Literal {
  char8_t chars[N];
  consteval Utf8Literal(const char8_t (&s)[N]) {
    for (size_t i = 0; i < N; ++i) chars[i] = s[i];
  }
};

// Not constexpr: reaching it during the conversion stops the build.
inline char CharacterWithoutACodePage866Form() { return '?'; }

consteval char ByteOf(char32_t c) {
  if (c < 0x80) return static_cast<char>(c);
  for (int i = 0; i < 128; ++i)
    if (UpperHalf[i] == c) return static_cast<char>(0x80 + i);
  return CharacterWithoutACodePage866Form();
}

// At most N bytes: a code page 866 text is never longer than its UTF-8 form.
template <size_t N>
struct Text {
  char chars[N] = {};
};

template <Utf8Literal S>
consteval Text<sizeof(S.chars)> Convert() {
  Text<sizeof(S.chars)> out;
  size_t o = 0;
  for (size_t i = 0; i < sizeof(S.chars) && S.chars[i] != 0;) {
    unsigned b = S.chars[i];
    char32_t c;
    int extra;
    if (b < 0x80) { c = b; extra = 0; }
    else if ((b & 0xE0) == 0xC0) { c = b & 0x1F; extra = 1; }
    else if ((b & 0xF0) == 0xE0) { c = b & 0x0F; extra = 2; }
    else { c = b & 0x07; extra = 3; }
    ++i;
    for (int k = 0; k < extra; ++k) c = (c << 6) | (S.chars[i++] & 0x3F);
    out.chars[o++] = ByteOf(c);
  }
  return out;
}

template <Utf8Literal S>
inline constexpr auto Converted = Convert<S>();

}  // namespace kelvo::cp866

#define CP866(literal) (::kelvo::cp866::Converted<u8##literal>.chars)
