// The DOS wildcard match used by the directory search. Both names are
// upper-cased and padded to the 8.3 layout (base of at least 8 characters,
// a dot, a 3-character extension), then the extensions and the bases (with
// their dots) are compared position by position along the name.
#include "platform/dos_wildcards.h"

#include "platform/cp866.h"

namespace kelvo::dos::host {
namespace {

std::string NameOf(std::string_view path) {
  size_t cut = path.find_last_of("\\/");
  if (cut == std::string_view::npos) cut = path.find_last_of(':');
  return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

std::string PadRight(std::string s, size_t n) {
  if (s.size() < n) s.append(n - s.size(), ' ');
  return s;
}

std::string Pad83(const std::string& name) {
  size_t dot = name.find_last_of('.');
  if (dot == std::string::npos) return PadRight(name, 8) + ".   ";
  return PadRight(name.substr(0, dot), 8) + PadRight(name.substr(dot, 4), 4);
}

// At most 3 characters after the last dot (the padded names always have one).
std::string ExtOf(const std::string& padded) {
  return padded.substr(padded.find_last_of('.') + 1, 3);
}

// The base with its dot.
std::string BaseOf(const std::string& padded) {
  return padded.substr(0, padded.find_last_of('.') + 1);
}

// Walks the name's part: "*" matches the rest, "?" any one character, a
// pattern shorter than the name fails.
bool MatchPart(const std::string& x, const std::string& y) {
  for (size_t i = 0; i < y.size(); ++i) {
    if (i >= x.size()) return false;
    if (x[i] == '*') return true;
    if (x[i] != '?' && x[i] != y[i]) return false;
  }
  return true;
}

}  // namespace

bool HasWildcards(std::string_view pattern) {
  return pattern.find_first_of("*?") != std::string_view::npos;
}

bool WildcardMatch(std::string_view pattern, std::string_view name) {
  std::string p = Pad83(Cp866UpperString(NameOf(pattern)));
  std::string n = Pad83(Cp866UpperString(name));
  return MatchPart(ExtOf(p), ExtOf(n)) && MatchPart(BaseOf(p), BaseOf(n));
}

}  // namespace kelvo::dos::host
