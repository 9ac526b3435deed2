// Inside the host layer: the DOS wildcard match of one file name against a
// pattern ("?" one character, "*" the rest of its part, base and extension
// compared as the 8.3 parts are, ignoring case through code page 866).
#pragma once
#include <string>
#include <string_view>

namespace kelvo::dos::host {

bool HasWildcards(std::string_view pattern);
// `name` is one directory entry's name; of the pattern only the part after
// its last "\" (or ":") counts.
bool WildcardMatch(std::string_view pattern, std::string_view name);

}  // namespace kelvo::dos::host
