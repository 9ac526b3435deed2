// Readable names for the cases of parameterised tests. A case name may hold
// only letters, digits and underscores, so the words of a case are spelled
// out: "/V$C350" becomes SlashVDollarC350, "..\EVIL.TXT" becomes
// DotDotBackslashEVILDotTXT, and a run of five or more equal characters is
// written once with its count (70 times "A" is Ax70).
#pragma once
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace kelvo::case_names {

inline std::string SpelledCharacter(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
    return std::string(1, char(c));
  switch (c) {
    case '/': return "Slash";
    case '\\': return "Backslash";
    case '-': return "Dash";
    case '.': return "Dot";
    case ':': return "Colon";
    case '$': return "Dollar";
    case '+': return "Plus";
    case '*': return "Star";
    case '?': return "Question";
    case ' ': return "Space";
    case '_': return "Underscore";
    default: {
      char hex[8];
      std::snprintf(hex, sizeof hex, "X%02X", unsigned(c));
      return hex;
    }
  }
}

// One word as a name; "Empty" for the empty word.
inline std::string CaseName(std::string_view word) {
  if (word.empty()) return "Empty";
  std::string name;
  for (size_t i = 0; i < word.size();) {
    size_t run = 1;
    while (i + run < word.size() && word[i + run] == word[i]) ++run;
    if (run >= 5) {
      name += SpelledCharacter(static_cast<unsigned char>(word[i])) + "x" + std::to_string(run);
    } else {
      for (size_t k = 0; k < run; ++k) name += SpelledCharacter(static_cast<unsigned char>(word[i]));
    }
    i += run;
  }
  return name;
}

// The words' names joined by underscores; `none` for no words at all.
inline std::string CaseName(const std::vector<std::string>& words,
                            std::string_view none = "NoWords") {
  if (words.empty()) return std::string(none);
  std::string name;
  for (const std::string& word : words) {
    if (!name.empty()) name += '_';
    name += CaseName(word);
  }
  return name;
}

}  // namespace kelvo::case_names
