// The Russian edition, built for the 80286 and later.
#include "editions/edition.h"

namespace kelvo {

const Edition TheEdition = {
    .russian = true,
    .processorName = "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4",  // eight box lines
    .processorCheck = true,
    .dayFirst = true,
    .showFileTimes = true,
};

}  // namespace kelvo
