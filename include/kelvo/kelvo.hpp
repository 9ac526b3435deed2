// The kelvo library's C++ interface: reading and writing the archives of the
// kelvo archiver from a program's own code. Link Kelvo::kelvo (CMake) or
// `pkg-config --libs kelvo`; C++17 or later. The C interface is kelvo/kelvo.h.
#ifndef KELVO_KELVO_HPP
#define KELVO_KELVO_HPP

#include "kelvo/observer.hpp"
#include "kelvo/reader.hpp"
#include "kelvo/types.hpp"
#include "kelvo/version.h"
#include "kelvo/writer.hpp"

namespace kelvo::api {

// The version of the library the program runs with, such as "1.0.0" (the
// headers' is KELVO_VERSION_STRING).
KELVO_API const char* LibraryVersion();

}  // namespace kelvo::api

#endif  // KELVO_KELVO_HPP
