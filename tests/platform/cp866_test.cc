// Code page 866 <-> UTF-8 at the host boundary, and the upper-case mapping.
#include "platform/cp866.h"

#include <gtest/gtest.h>

namespace kelvo::dos {
namespace {

// The loop covers all 256 bytes, not just the upper half. Getting each one back also proves that
// no two bytes share a UTF-8 form.
TEST(Cp866, EveryUpperByteRoundTripsThroughUtf8) {
  for (int b = 0; b < 256; ++b) {
    // The count constructor makes a one-character string even for byte 0, which a C string would
    // turn into an empty one.
    std::string one(1, static_cast<char>(b));
    std::string utf8 = Cp866ToUtf8(one);
    EXPECT_EQ(Utf8ToCp866(utf8), one) << "byte " << b;
    if (b < 0x80) EXPECT_EQ(utf8, one);
    else EXPECT_GT(utf8.size(), 1u) << "byte " << b;
  }
}

// A round trip would still pass if two characters were swapped in both directions, so these rows
// pin bytes to the actual characters.
TEST(Cp866, KnownCharacters) {
  struct Case {
    uint8_t byte;
    const char* utf8;
  } cases[] = {
      {0x80, "А"}, {0x9F, "Я"}, {0xA0, "а"}, {0xAF, "п"}, {0xE0, "р"}, {0xEF, "я"},
      {0xB0, "░"}, {0xB3, "│"}, {0xC4, "─"}, {0xC9, "╔"}, {0xDA, "┌"}, {0xDB, "█"},
      {0xDF, "▀"}, {0xF0, "Ё"}, {0xF1, "ё"}, {0xF8, "°"}, {0xFB, "√"}, {0xFC, "№"},
      {0xFE, "■"}, {0xFF, "\xC2\xA0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Cp866ToUtf8(std::string(1, static_cast<char>(c.byte))), c.utf8) << int(c.byte);
  }
}

TEST(Cp866, MixedTextIsTheFormsOfItsBytesInTurn) {
  // The literal is split after \x80 because a hex escape takes every hex digit that follows, and
  // "b" is one.
  for (std::string_view text : {"", "\xDB\xDB\xB1\b\b\b", "a\x80" "b\xFF", "\xC9\xCD\xBBok\xC8\xBC", "plain"}) {
    // The "[" already in the string shows that appending keeps earlier content; substr(1) drops it
    // for the comparison with the plain conversion.
    std::string expected = "[";
    for (char c : text) expected += Cp866ToUtf8(std::string(1, c));
    std::string appended = "[";
    AppendCp866AsUtf8(appended, text);
    EXPECT_EQ(appended, expected);
    EXPECT_EQ(Cp866ToUtf8(text), expected.substr(1));
  }
}

TEST(Cp866, ControlBytesKeepTheirMeaning) {
  std::string controls = "\x07\x08\r\n\x1b";
  EXPECT_EQ(Cp866ToUtf8(controls), controls);
  EXPECT_EQ(Utf8ToCp866(controls), controls);
}

// A well-formed character without a form gives one "?" whatever its length, while the refused
// sequences give one per byte: C0 AF gives two, ED A0 80 three.
TEST(Cp866, CharactersWithoutAFormBecomeQuestionMarks) {
  struct Case {
    const char* utf8;
    const char* cp866;
  } cases[] = {
      {"caf\xC3\xA9", "caf?"},           // é is not in the code page
      {"\xE2\x82\xAC", "?"},             // euro sign
      {"a\xF0\x9F\x98\x80z", "a?z"},     // a 4-byte character is one "?"
      {"\xFF", "?"},                     // not UTF-8 at all
      {"x\xD0", "x?"},                   // cut-off sequence
      {"\xC0\xAF", "??"},                // overlong "/" is refused
      {"\xED\xA0\x80", "???"},           // a surrogate is refused
      {"\xD0\x94\xD0\xB4", "\x84\xA4"},  // Д д
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8ToCp866(c.utf8), c.cp866) << c.utf8;
}

TEST(Cp866, UpperCaseTable) {
  for (int b = 0; b < 256; ++b) {
    uint8_t expected = static_cast<uint8_t>(b);
    if (b >= 'a' && b <= 'z') expected = static_cast<uint8_t>(b - 0x20);
    if (b >= 0xA0 && b <= 0xAF) expected = static_cast<uint8_t>(b - 0x20);
    // The lower-case Cyrillic letters lie in two runs, so the second needs another distance: 0xE0
    // - 0x50 = 0x90, right after 0xAF - 0x20 = 0x8F.
    if (b >= 0xE0 && b <= 0xEF) expected = static_cast<uint8_t>(b - 0x50);
    EXPECT_EQ(Cp866Upper(static_cast<uint8_t>(b)), expected) << b;
  }
  // 0xF1 (ё) stays as it is, although 0xF0 is its capital.
  EXPECT_EQ(Cp866UpperString("abc\xA0\xEF\xF1"), "ABC\x80\x9F\xF1");
}

}  // namespace
}  // namespace kelvo::dos
