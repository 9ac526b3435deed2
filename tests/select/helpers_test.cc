// Case tables, string helpers, name helpers and the wildcard match.
#include <gtest/gtest.h>

#include <string>

#include "select/case_tables.h"
#include "select/decimal.h"
#include "select/match.h"
#include "select/names.h"
#include "select/strings.h"

namespace kelvo {
namespace {

// Turns the result into a std::string, so that the checks compare contents with the literals and
// not addresses.
std::string S(const ShortString& s) { return s.str(); }

TEST(CaseTables, Cp866LettersAndTheRest) {
  // The literal is split after \xEF because a hex escape takes in every hex digit that follows,
  // and the "a" of "az" would become part of it.
  ShortString s("\xA0\xEF" "az\xF1\xF0\xAF\xE0" "09");  // а я a z ё Ё п р 0 9
  UpperString(s);
  EXPECT_EQ(S(s), "\x80\x9F" "AZ\xF1\xF0\x8F\x90" "09");
  ShortString empty;
  UpperString(empty);
  EXPECT_TRUE(empty.empty());

  EXPECT_EQ(LowerChar('V'), 'v');
  // The small Cyrillic letters lie in two blocks, so the distance is not constant: 0x80-0x8F move
  // up by 0x20 and 0x90-0x9F by 0x50. 0x9F + 0x50 = 0xEF here, and the next checks take both sides
  // of the split at 0x8F and 0x90.
  EXPECT_EQ(LowerChar('\x9F'), '\xEF');  // Я -> я
  EXPECT_EQ(LowerChar('\x80'), '\xA0');  // А -> а
  EXPECT_EQ(LowerChar('\x8F'), '\xAF');  // П -> п
  EXPECT_EQ(LowerChar('\x90'), '\xE0');  // Р -> р
  EXPECT_EQ(LowerChar('\xF0'), '\xF0');  // Ё unchanged
  EXPECT_EQ(LowerChar('v'), 'v');
}

TEST(CaseTables, OnlyLettersChangeAndTheyRoundTrip) {
  // The counter is an int because a byte would wrap from 255 to 0 and the loop would never end.
  for (int c = 0; c < 256; ++c) {
    bool latinUpper = c >= 'A' && c <= 'Z', latinLower = c >= 'a' && c <= 'z';
    bool cyrUpper = c >= 0x80 && c <= 0x9F;
    bool cyrLower = (c >= 0xA0 && c <= 0xAF) || (c >= 0xE0 && c <= 0xEF);
    if (latinUpper || cyrUpper) {
      EXPECT_EQ(UpperTable[c], c) << c;
      // Going down and up again must give the same letter, which catches two capitals that share
      // one small letter.
      EXPECT_EQ(UpperTable[LowerTable[c]], c) << c;
      EXPECT_NE(LowerTable[c], c) << c;
    } else if (latinLower || cyrLower) {
      EXPECT_EQ(LowerTable[c], c) << c;
      EXPECT_EQ(LowerTable[UpperTable[c]], c) << c;
      EXPECT_NE(UpperTable[c], c) << c;
    } else {
      EXPECT_EQ(UpperTable[c], c) << c;  // pseudographics 0xB0-0xDF, 0xF0-0xFF, controls
      EXPECT_EQ(LowerTable[c], c) << c;
    }
  }
}

TEST(Strings, FillPad) {
  EXPECT_EQ(S(Fill('-', 0)), "");
  EXPECT_EQ(S(Fill('-', 3)), "---");
  // A ShortString holds at most 255 characters, so a longer fill is cut to that length.
  EXPECT_EQ(Fill('x', 300).size(), 255u);
  EXPECT_EQ(S(PadRight("AB", '.', 5)), "AB...");
  // The width is a minimum: text that is already longer comes back whole, never cut.
  EXPECT_EQ(S(PadRight("ABCDEF", '.', 5)), "ABCDEF");
  EXPECT_EQ(S(PadRight("AB", '.', 2)), "AB");
}

TEST(Strings, PositionsAndNumbers) {
  // Positions count from 1, which leaves 0 free to mean that the character is absent. In "A.B.C"
  // the last dot is the fourth character.
  EXPECT_EQ(LastPos('.', "A.B.C"), 4);
  EXPECT_EQ(LastPos('.', ".ABC"), 1);
  EXPECT_EQ(LastPos('.', "ABC"), 0);
  EXPECT_EQ(LastPos('.', ""), 0);
  EXPECT_EQ(S(Hex4(0x4038)), "4038");
  EXPECT_EQ(S(Hex4(0)), "0000");
  EXPECT_EQ(S(Hex4(0x0A0B)), "0A0B");
  EXPECT_EQ(S(Hex4(0xFFFF)), "FFFF");
  EXPECT_EQ(S(TwoDigits(0)), "00");
  EXPECT_EQ(S(TwoDigits(7)), "07");
  EXPECT_EQ(S(TwoDigits(12)), "12");
  // Two digits are the least that is written; a larger number keeps all its digits.
  EXPECT_EQ(S(TwoDigits(123)), "123");
  EXPECT_EQ(S(VolumeExtension(1)), "01A");
  EXPECT_EQ(S(VolumeExtension(2)), "02A");
  EXPECT_EQ(S(VolumeExtension(10)), "10A");
}

TEST(Decimal, FieldsAndReals) {
  EXPECT_EQ(S(DecimalString(0)), "0");
  EXPECT_EQ(S(DecimalString(-12)), "-12");
  EXPECT_EQ(S(DecimalString(2147483647)), "2147483647");
  EXPECT_EQ(S(DecimalField(5, 4)), "   5");
  // As with padding, a number wider than its field is written in full.
  EXPECT_EQ(S(DecimalField(12345, 3)), "12345");
  EXPECT_EQ(S(RealField(0.5, 7, 3)), "  0.500");
  EXPECT_EQ(S(RealField(0.0, 7, 3)), "  0.000");
  // Rounding comes before the width is applied: 99.96 becomes 100.0, five characters in a field of
  // four.
  EXPECT_EQ(S(RealField(99.96, 4, 1)), "100.0");
}

struct NameCase {
  const char* input;
  const char* other;  // the extension, the found name, or unused
  const char* expected;
};

// An extension already present wins, and the bare dot of "C." counts as one, so nothing is added
// there. The dot in "A.B\C" belongs to the directory and does not stop the default from being
// added.
TEST(Names, DefaultExt) {
  const NameCase cases[] = {
      {"ARC", "KLV", "ARC.KLV"},         {"A.B\\C", "KLV", "A.B\\C.KLV"},
      {"C.", "KLV", "C."},               {"FOO.ARC", "KLV", "FOO.ARC"},
      {"DIR.X\\FOO", "KLV", "DIR.X\\FOO.KLV"}, {"FOO", "EXE", "FOO.EXE"},
      {"..\\FOO", "KLV", "..\\FOO.KLV"},
  };
  for (const auto& c : cases) EXPECT_EQ(S(DefaultExt(c.input, c.other)), c.expected) << c.input;
}

// What follows the last dot of the name is replaced, so "A.B.C" keeps "A.B". Without such a dot,
// one is added along with the extension.
TEST(Names, ForceExt) {
  const NameCase cases[] = {
      {"FOO.KLV", "01A", "FOO.01A"},    {"FOO", "01A", "FOO.01A"},
      {"C.", "01A", "C.01A"},           {"A.B\\C", "01A", "A.B\\C.01A"},
      {"A.B.C", "X", "A.B.X"},          {"FOO.KLV", "\xFB" "CA", "FOO.\xFB" "CA"},
  };
  for (const auto& c : cases) EXPECT_EQ(S(ForceExt(c.input, c.other)), c.expected) << c.input;
}

TEST(Names, HasExtensionAndExtOf) {
  int dotPos = -1;
  EXPECT_TRUE(HasExtension("A.TXT", dotPos));
  EXPECT_EQ(dotPos, 2);
  EXPECT_FALSE(HasExtension("A.B\\C", dotPos));
  // The position of the last dot is reported even when that dot is in a directory, so a caller
  // must go by the returned bool and not by a nonzero position.
  EXPECT_EQ(dotPos, 2);
  EXPECT_FALSE(HasExtension("ABC", dotPos));
  // With no dot at all the position is set to 0, so the 2 of the earlier calls does not linger.
  EXPECT_EQ(dotPos, 0);
  EXPECT_TRUE(HasExtension("C.", dotPos));
  // A backslash however far after the dot makes it part of a directory.
  EXPECT_FALSE(HasExtension(ShortString("A.") + std::string(63, 'X') + "\\B"));
  EXPECT_FALSE(HasExtension(ShortString("A.") + std::string(200, 'X') + "\\B"));
  // A backslash before the dot does no harm; what counts is whether one comes after it.
  EXPECT_TRUE(HasExtension(ShortString("A\\") + std::string(200, 'X') + ".B"));

  // At most three characters are given, so "TXTX" yields "TXT". A bare dot and a missing extension
  // both yield an empty string, and HasExtension is needed to tell them apart.
  const NameCase cases[] = {
      {"A.TXT", "", "TXT"}, {"A.TXTX", "", "TXT"}, {"A.T", "", "T"}, {"A", "", ""},
      {"C.", "", ""},       {"A.B\\C", "", ""},   {"X\\A.B.C", "", "C"},
  };
  for (const auto& c : cases) EXPECT_EQ(S(ExtOf(c.input)), c.expected) << c.input;
}

TEST(Names, NameOfPad83StripDrive) {
  // The name starts after the last backslash or colon, so a path that ends in either has an empty
  // name.
  const NameCase nameOf[] = {
      {"C:\\WORK\\A.TXT", "", "A.TXT"}, {"C:A.TXT", "", "A.TXT"}, {"A.TXT", "", "A.TXT"},
      {"C:\\WORK\\", "", ""},           {"C:", "", ""},           {"A:B\\C", "", "C"},
  };
  for (const auto& c : nameOf) EXPECT_EQ(S(NameOf(c.input)), c.expected) << c.input;
  // A long host name part is kept whole, its extension included.
  const std::string longName = std::string(70, 'N') + ".TXT";
  EXPECT_EQ(S(NameOf(ShortString("D\\") + longName)), longName);

  // The base is padded to eight characters and the extension to three, split at the last dot. A
  // long base is kept whole and shifts the dot to the right, while a long extension is cut to
  // three.
  const NameCase pad[] = {
      {"README", "", "README  .   "},     {"A.B", "", "A       .B  "},
      {"ABCDEFGH.TXT", "", "ABCDEFGH.TXT"}, {"ABCDEFGHIJ.TXT", "", "ABCDEFGHIJ.TXT"},
      {"A.TXTX", "", "A       .TXT"},     {".X", "", "        .X  "},
      {"", "", "        .   "},          {"A.B.C", "", "A.B     .C  "},
  };
  for (const auto& c : pad) {
    ShortString s(c.input);
    // Pad83 changes its argument in place, hence the copy made for each case.
    Pad83(s);
    EXPECT_EQ(S(s), c.expected) << c.input;
  }

  // The root backslash goes together with the drive, so "C:\WORK\A.TXT" and "WORK\A.TXT" give the
  // same text. Without a drive a leading backslash stays, as in "\A".
  const NameCase strip[] = {
      {"C:\\WORK\\A.TXT", "", "WORK\\A.TXT"}, {"C:A.TXT", "", "A.TXT"},
      {"WORK\\A.TXT", "", "WORK\\A.TXT"},     {"C:", "", ""},
      {"C", "", "C"},                         {"\\A", "", "\\A"},
      {"C:\\", "", ""},
  };
  for (const auto& c : strip) EXPECT_EQ(StripDrive(c.input), c.expected) << c.input;
}

// Everything up to the last backslash or colon of the first argument is kept and the second is
// appended; the wildcard after it is dropped.
TEST(Names, MergeDir) {
  const NameCase cases[] = {
      {"C:\\ARC\\*.KLV", "A.KLV", "C:\\ARC\\A.KLV"},
      {"B:*.KLV", "A.KLV", "B:A.KLV"},
      {"*.KLV", "A.KLV", "A.KLV"},
      {"ARC\\SUB\\*.*", "A.KLV", "ARC\\SUB\\A.KLV"},
      {"B:", "A.KLV", "B:A.KLV"},
  };
  for (const auto& c : cases) EXPECT_EQ(S(MergeDir(c.input, c.other)), c.expected) << c.input;
}

TEST(Match, MatchPartFollowsTheName) {
  EXPECT_TRUE(MatchPart("AB", "A"));  // pattern characters past the name are not looked at
  // The name sets how far the comparison runs, so a name longer than its pattern fails unless a *
  // ended the comparison earlier.
  EXPECT_FALSE(MatchPart("A", "AB"));
  EXPECT_TRUE(MatchPart("", ""));
  EXPECT_FALSE(MatchPart("", "A"));
  EXPECT_TRUE(MatchPart("A*", "ABCDEF"));
  EXPECT_TRUE(MatchPart("?B", "XB"));
  EXPECT_FALSE(MatchPart("?B", "XC"));
}

struct MatchCase {
  const char* pattern;
  std::string name;
  bool expected;
};

// Base and extension are compared separately, short parts being filled with spaces, and
// directories and drives are ignored on both sides. So "*.T" fails on "A.TXT", where a space of
// the pattern meets "X", while "*.?" accepts "A", whose extension is all spaces.
TEST(Match, MatchNameConsequences) {
  const MatchCase cases[] = {
      {"*.*", "A.TXT", true},
      {"*.*", "A", true},
      {"*.*", "ABCDEFGHIJ.XYZ", true},
      {"*", "A", true},
      {"*", "A.TXT", false},  // * and A* only match names without an extension
      {"A*", "ABC", true},
      {"A*", "ABC.TXT", false},
      {"A*", "BA", false},
      {"*.TXT", "X.TXT", true},
      {"*.TXT", "X.TX", false},
      {"*.TXT", "X", false},
      {"A?", "AB", true},
      {"A?", "A", true},  // the padding space counts as a character
      {"A?", "ABC", false},
      {"A?C", "ABC", true},
      {"A?C", "AC", false},
      {"A?C", "ABCD", false},
      {"*ABC.TXT", "ZZZ.TXT", true},  // * ends the comparison of the base
      {"SUB\\*.TXT", "OTHER\\X.TXT", true},
      {"C:\\SUB\\A.TXT", "A.TXT", true},
      {"*.T", "A.TXT", false},
      {"*.T*", "A.TXT", true},
      {"*.?", "A.B", true},
      {"*.?", "A", true},
      {"*.?", "A.BC", false},
      {"*.txt", "A.TXT", true},  // both sides are upper-cased
      {"a.txt", "c:\\dir\\A.txt", true},
      {"\xA0*.*", "\x80\x81.TXT", true},  // а* against АБ
      {"\x80*.*", "\xA0\xA1.TXT", true},
      {"ABC", "ABCD", false},
      {"ABCD", "ABC", false},
      {"ABCDEFGHI", "ABCDEFGH", false},
      {"ABCDEFGH", "ABCDEFGHI", false},
      {"A.TXTX", "A.TXT", true},  // extensions are compared in three characters
      {"ABC.TXT", "ABC.TXT", true},
      {"ABC.TXT", "ABD.TXT", false},
      // A host name longer than 64 characters keeps its extension.
      {"*.TXT", "DIR\\" + std::string(66, 'L') + ".TXT", true},
      {"*.DOC", std::string(66, 'L') + ".TXT", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MatchName(c.pattern, c.name), c.expected) << c.pattern << " vs " << c.name;
}

}  // namespace
}  // namespace kelvo
