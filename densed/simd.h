// Whether the engine's loops take their SSE2 forms: on hosts that have SSE2,
// unless KELVO_PORTABLE asks for the portable forms (which give the same
// results everywhere; a test build compiles them on SSE2 hosts too).
// KELVO_WIDE_RUNTIME: whether loops with forms for later instruction sets
// (AVX-512, BMI2; taken only where a run-time test finds the processor has
// them) are compiled at all: on x86-64 hosts, unless KELVO_PORTABLE or
// KELVO_COMPACT (the self-extractor's build, which must stay small).
#pragma once

#if defined(__SSE2__) && !defined(KELVO_PORTABLE)
#define KELVO_SSE2 1
#include <emmintrin.h>
#else
#define KELVO_SSE2 0
#endif

#if defined(__x86_64__) && defined(__GNUC__) && !defined(KELVO_PORTABLE) && !defined(KELVO_COMPACT)
#define KELVO_WIDE_RUNTIME 1
#else
#define KELVO_WIDE_RUNTIME 0
#endif
