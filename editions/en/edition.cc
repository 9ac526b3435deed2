// The English edition, built for the 8088 and later.
#include "editions/edition.h"

namespace kelvo {

const Edition TheEdition = {
    .russian = false,
    .processorName = "  8088  ",
    .processorCheck = false,
    .dayFirst = false,
    .showFileTimes = false,
};

}  // namespace kelvo
