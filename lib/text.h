// The library's texts at its edge: what a program gives is UTF-8 and becomes
// code page 866 (the archive's and the host layer's own), refused when that
// cannot hold it; what an archive holds goes back in both forms.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "kelvo/types.hpp"
#include "select/short_string.h"

namespace kelvo::api::impl {

// UTF-8 text as code page 866, when it is valid UTF-8 and every character
// has a code page 866 form; nothing otherwise.
std::optional<std::string> ToCp866(std::string_view utf8);
// The same as a ShortString, when it also holds at most 255 characters.
std::optional<ShortString> ToShortString(std::string_view utf8);
// A path as the host layer takes it: code page 866, "\" between
// directories, not empty.
std::optional<ShortString> ToDosPath(std::string_view utf8);

// Text of the archive in both forms.
DosText TextOf(std::string_view cp866);

// The key a password gives, as the programs' /g: upper-cased, then the
// check of its length byte and characters. Nothing for a password that
// cannot be written.
std::optional<uint16_t> KeyOf(std::string_view password);

}  // namespace kelvo::api::impl
