// The library's own version.
#include "kelvo/kelvo.hpp"

namespace kelvo::api {

const char* LibraryVersion() { return KELVO_VERSION_STRING; }

}  // namespace kelvo::api
