// Code page 866 <-> Unicode and UTF-8, and the code page's upper case.
#include "platform/cp866.h"

#include <algorithm>
#include <array>
#include <utility>

namespace kelvo::dos {

const char16_t Cp866ToUnicode[256] = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
    0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,
    0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17,
    0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F,
    0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27,
    0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F,
    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37,
    0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F,
    0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47,
    0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F,
    0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57,
    0x58, 0x59, 0x5A, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F,
    0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67,
    0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F,
    0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77,
    0x78, 0x79, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E, 0x7F,
    // 0x80-0xAF: Cyrillic capitals and the first small letters.
    // 0xB0-0xDF: shades, box drawing and blocks.
    // 0xE0-0xEF: the other small letters; 0xF0-0xFF: Ukrainian and
    // Belarusian letters and signs, ending with the no-break space.
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
    0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0,
};

namespace {

// (Unicode character, byte) for 0x80-0xFF, sorted by character.
struct ReverseTable {
  std::array<std::pair<char16_t, uint8_t>, 128> pairs;
  ReverseTable() {
    for (int i = 0; i < 128; ++i)
      pairs[i] = {Cp866ToUnicode[i + 128], static_cast<uint8_t>(i + 128)};
    std::sort(pairs.begin(), pairs.end());
  }
};

const ReverseTable& Reverse() {
  static const ReverseTable table;
  return table;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

uint8_t UnicodeToCp866(char32_t c) {
  if (c < 0x80) return static_cast<uint8_t>(c);
  if (c > 0xFFFF) return '?';
  const auto& pairs = Reverse().pairs;
  auto it = std::lower_bound(pairs.begin(), pairs.end(),
                             std::pair<char16_t, uint8_t>{static_cast<char16_t>(c), 0});
  if (it != pairs.end() && it->first == c) return it->second;
  return '?';
}

namespace {

// The UTF-8 form of every byte from 0x80 on (all take two or three bytes).
struct Utf8Forms {
  char bytes[128][3];
  uint8_t length[128];
  Utf8Forms() {
    for (int i = 0; i < 128; ++i) {
      std::string form;
      AppendUtf8(form, Cp866ToUnicode[i + 128]);
      length[i] = static_cast<uint8_t>(form.size());
      std::copy(form.begin(), form.end(), bytes[i]);
    }
  }
};

const Utf8Forms& Forms() {
  static const Utf8Forms forms;
  return forms;
}

}  // namespace

void AppendCp866AsUtf8(std::string& out, std::string_view text) {
  const Utf8Forms& forms = Forms();
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    // A run of bytes below 0x80 goes as it is, then the bytes above it.
    size_t end = i;
    while (end < n && static_cast<uint8_t>(text[end]) < 0x80) ++end;
    out.append(text.data() + i, end - i);
    for (; end < n && static_cast<uint8_t>(text[end]) >= 0x80; ++end) {
      unsigned b = static_cast<uint8_t>(text[end]) - 0x80u;
      out.append(forms.bytes[b], forms.length[b]);
    }
    i = end;
  }
}

std::string Cp866ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 2);
  AppendCp866AsUtf8(out, text);
  return out;
}

int Utf8SequenceLength(uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 1;
}

char32_t DecodeUtf8(std::string_view text, size_t& pos) {
  uint8_t lead = static_cast<uint8_t>(text[pos]);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  int length = Utf8SequenceLength(lead);
  if (length == 1 || pos + length > text.size()) {
    ++pos;
    return 0xFFFD;
  }
  char32_t c = lead & (0x7F >> length);
  for (int i = 1; i < length; ++i) {
    uint8_t b = static_cast<uint8_t>(text[pos + i]);
    if ((b & 0xC0) != 0x80) {
      ++pos;
      return 0xFFFD;
    }
    c = (c << 6) | (b & 0x3F);
  }
  // Overlong forms and surrogates are malformed.
  static constexpr char32_t kMinimum[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kMinimum[length] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
    ++pos;
    return 0xFFFD;
  }
  pos += length;
  return c;
}

std::string Utf8ToCp866(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size()) out += static_cast<char>(UnicodeToCp866(DecodeUtf8(text, pos)));
  return out;
}

uint8_t Cp866Upper(uint8_t c) {
  if (c >= 'a' && c <= 'z') return c - 0x20;
  if (c >= 0xA0 && c <= 0xAF) return c - 0x20;
  if (c >= 0xE0 && c <= 0xEF) return c - 0x50;
  return c;
}

std::string Cp866UpperString(std::string_view text) {
  std::string out(text);
  for (char& ch : out) ch = static_cast<char>(Cp866Upper(static_cast<uint8_t>(ch)));
  return out;
}

}  // namespace kelvo::dos
