// Code page 866 at the host boundary: the character table, UTF-8 conversion
// both ways, and the upper-case mapping used for case-insensitive lookups.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace kelvo::dos {

// The Unicode character of every code page 866 byte; bytes below 0x80 are
// themselves.
extern const char16_t Cp866ToUnicode[256];

// The code page 866 byte of a Unicode character, '?' when it has none.
uint8_t UnicodeToCp866(char32_t c);

// Code page 866 text as UTF-8 (bytes below 0x80 unchanged).
std::string Cp866ToUtf8(std::string_view text);
// The same, appended to out.
void AppendCp866AsUtf8(std::string& out, std::string_view text);
// UTF-8 text as code page 866; characters without a code page 866 form and
// bytes that are not valid UTF-8 become '?'.
std::string Utf8ToCp866(std::string_view text);

// Decodes one UTF-8 sequence at text[pos]; advances pos past it. Returns
// the character, or U+FFFD for a malformed sequence (pos then moves by one).
char32_t DecodeUtf8(std::string_view text, size_t& pos);
// The length of the UTF-8 sequence that starts with `lead` (1 for a byte
// that cannot start one).
int Utf8SequenceLength(uint8_t lead);

// Upper case through the code page 866 table: a-z and the Cyrillic small
// letters 0xA0-0xAF, 0xE0-0xEF; every other byte unchanged.
uint8_t Cp866Upper(uint8_t c);
std::string Cp866UpperString(std::string_view text);

}  // namespace kelvo::dos
