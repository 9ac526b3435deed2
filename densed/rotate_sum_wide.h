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

// The sums carried on from s1 over [p1, end1) and from s2 over [p2, end2),
// side by side where the wide form is taken.
void RotateSumTwo(uint16_t& s1, const uint8_t* p1, const uint8_t* end1, uint16_t& s2,
                  const uint8_t* p2, const uint8_t* end2);

// The wide form alone over whole 512-byte stretches: the sum carried on from
// s over stretches * 512 bytes at p. Only where WideRotateSumAvailable().
uint16_t RotateSumWideStretches(uint16_t s, const uint8_t* p, size_t stretches);

}  // namespace kelvo
