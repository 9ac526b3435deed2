// Whether the engine's loops take their SSE2 forms: on hosts that have SSE2,
// unless KELVO_PORTABLE asks for the portable forms (which give the same
// results everywhere; a test build compiles them on SSE2 hosts too).
#pragma once

#if defined(__SSE2__) && !defined(KELVO_PORTABLE)
#define KELVO_SSE2 1
#include <emmintrin.h>
#else
#define KELVO_SSE2 0
#endif
