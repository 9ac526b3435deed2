// The rotate-and-add sum over long stretches with AVX-512, on hosts whose
// processor has it (tested at run time); everywhere else, and in the
// portable build, the sum of rotate_sum.h.
#pragma once
#include <cstddef>
#include <cstdint>

namespace kelvo {

// Whether RotateSumLong takes its wide form on this host.
bool WideRotateSumAvailable();

// The sum carried on from s over [p, end), as RotateSum gives it.
uint16_t RotateSumLong(uint16_t s, const uint8_t* p, const uint8_t* end);

// How many sums RotateSumSideBySide takes at most.
constexpr int SideBySideMost = 4;

// The sums carried on from s[i] over the sizes[i] bytes at p[i], for every
// i below n (1 to SideBySideMost), side by side where the wide form is
// taken (quicker than one after the other).
void RotateSumSideBySide(int n, uint16_t* s, const uint8_t* const* p, const size_t* sizes);

// The wide form alone over whole 512-byte stretches: the sum carried on from
// s over stretches * 512 bytes at p. Only where WideRotateSumAvailable().
uint16_t RotateSumWideStretches(uint16_t s, const uint8_t* p, size_t stretches);

}  // namespace kelvo
