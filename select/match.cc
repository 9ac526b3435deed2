// The wildcard match of DOS names.
#include "select/match.h"

#include "select/case_tables.h"
#include "select/names.h"
#include "select/strings.h"

namespace kelvo {

bool MatchPart(const ShortString& x, const ShortString& y) {
  const size_t nx = x.size();
  // Pattern characters past the end of y are not looked at, so an unpadded TXT would accept TX;
  // MatchName pads both sides to prevent that.
  for (size_t i = 0, ny = y.size(); i < ny; ++i) {
    if (i < nx && x[i] == '*') return true;
    if (i >= nx || (x[i] != '?' && x[i] != y[i])) return false;
  }
  return true;
}

bool MatchName(const ShortString& pattern, const ShortString& name) {
  ShortString p = NameOf(pattern);
  ShortString n = NameOf(name);
  UpperString(p);
  UpperString(n);
  Pad83(p);
  Pad83(n);
  // A pattern without a dot gets a blank extension from Pad83, so * alone matches only names whose
  // extension is blank.
  if (!MatchPart(ExtOf(p), ExtOf(n))) return false;
  return MatchPart(p.Left(static_cast<size_t>(LastPos('.', p))),
                   n.Left(static_cast<size_t>(LastPos('.', n))));
}

}  // namespace kelvo
