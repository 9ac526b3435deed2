// The ArgList of the command line's words.
#include "select/arg_list.h"

namespace kelvo {

bool ArgList::Add(std::string_view word) {
  if (count_ >= MaxWords) return false;
  words_[count_++] = ShortString(word);
  return true;
}

}  // namespace kelvo
