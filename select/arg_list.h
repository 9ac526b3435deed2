// The ArgList: the non-switch words of the command line, in order. Word 1 is
// the command, word 2 the archive, words 3 and later the file name patterns.
#pragma once
#include <string_view>

#include "select/short_string.h"

namespace kelvo {

class ArgList {
 public:
  static constexpr int MaxWords = 64;
  // Adds a word; false when the list is full (the word is dropped).
  bool Add(std::string_view word);
  // The i-th word, from 1.
  const ShortString& Get(int i) const { return words_[i - 1]; }
  int Count() const { return count_; }

 private:
  ShortString words_[MaxWords];
  int count_ = 0;
};

}  // namespace kelvo
