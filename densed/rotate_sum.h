// The rotate-and-add sum behind the check value: s := rotl1(s + b) for every
// byte, in 16 bits. Done byte by byte it is one serial chain of an add and a
// rotate per byte. With SSE2 sixteen bytes are taken at a time instead:
//
// Modulo 65535 a left rotation by one is a doubling, so as long as no add
// carries out of 16 bits the sum after n more bytes is
//   s_n = 2^n s + sum over k <= n of 2^(n-k+1) b_k   (mod 65535),
// whose second part does not depend on s and is built for all sixteen
// positions at once in 16-bit lanes. Then every s_n is checked: one at
// 0xFF00 or above could carry at the next add, and 0 or 0xFFFF is a residue
// that does not tell which of the two it is. Such a chunk (about one in
// thirty of random bytes) is summed byte by byte; every other chunk has the
// exact values.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>

#include "densed/simd.h"

namespace kelvo {

// The sum carried on from s over [p, end), one byte at a time.
inline uint16_t RotateSumBytes(uint16_t s, const uint8_t* p, const uint8_t* end) {
  while (end - p >= 4) {
    s = std::rotl(uint16_t(s + p[0]), 1);
    s = std::rotl(uint16_t(s + p[1]), 1);
    s = std::rotl(uint16_t(s + p[2]), 1);
    s = std::rotl(uint16_t(s + p[3]), 1);
    p += 4;
  }
  while (p < end) s = std::rotl(uint16_t(s + *p++), 1);
  return s;
}

#if KELVO_SSE2
namespace rotate_sum_lanes {

// Addition modulo 65535 (with the end-around carry) in every 16-bit lane.
inline __m128i AddMod(__m128i a, __m128i b) {
  __m128i sum = _mm_add_epi16(a, b);
  __m128i noCarry = _mm_cmpeq_epi16(sum, _mm_adds_epu16(a, b));
  return _mm_add_epi16(_mm_add_epi16(sum, noCarry), _mm_set1_epi16(1));
}

template <int D>
inline __m128i Rotl(__m128i x) {
  return _mm_or_si128(_mm_slli_epi16(x, D), _mm_srli_epi16(x, 16 - D));
}

// Lane i: x rotated left by i + 1, that is times 2^(i+1) modulo 65535.
inline __m128i RotlByLane(__m128i x) {
  const __m128i power = _mm_setr_epi16(2, 4, 8, 16, 32, 64, 128, 256);
  return _mm_or_si128(_mm_mullo_epi16(x, power), _mm_mulhi_epu16(x, power));
}

inline __m128i BroadcastLast(__m128i x) {
  return _mm_shuffle_epi32(_mm_shufflehi_epi16(x, 0xFF), 0xFF);
}

// Lane i: the sum over k <= i of 2^(i-k) b_k; at most 255 * 255, so plain
// 16-bit adds never overflow.
inline __m128i WeightedPrefix(__m128i b) {
  b = _mm_add_epi16(b, _mm_slli_epi16(_mm_slli_si128(b, 2), 1));
  b = _mm_add_epi16(b, _mm_slli_epi16(_mm_slli_si128(b, 4), 2));
  return _mm_add_epi16(b, _mm_slli_epi16(_mm_slli_si128(b, 8), 4));
}

// Lanes at 0xFF00 and above, or at 0.
inline __m128i Unsure(__m128i s) {
  __m128i shifted = _mm_adds_epu16(_mm_sub_epi16(s, _mm_set1_epi16(1)), _mm_set1_epi16(0x100));
  return _mm_cmpeq_epi16(shifted, _mm_set1_epi16(-1));
}

}  // namespace rotate_sum_lanes

inline bool RotateSumUnsure(uint16_t s) { return uint16_t(s - 1) >= 0xFEFF; }

// The sum carried on from s over the sixteen bytes at p. Sixteen rotations
// by one are none at all, so the sum after the chunk is s plus the chunk's
// own part (modulo 65535, with the end-around carry): that short step is all
// the next chunk waits for. The sums inside the chunk, which need s too, only
// confirm it, beside the next chunks.
inline uint16_t RotateSum16(uint16_t s, const uint8_t* p) {
  using namespace rotate_sum_lanes;
  if (RotateSumUnsure(s)) return RotateSumBytes(s, p, p + 16);
  const __m128i zero = _mm_setzero_si128();
  __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  __m128i low = Rotl<1>(WeightedPrefix(_mm_unpacklo_epi8(bytes, zero)));
  __m128i high = AddMod(Rotl<1>(WeightedPrefix(_mm_unpackhi_epi8(bytes, zero))),
                        RotlByLane(BroadcastLast(low)));
  const uint32_t part = uint32_t(_mm_extract_epi16(high, 7));
  uint32_t next = uint32_t(s) + part;
  next = (next & 0xFFFF) + (next >> 16);
  __m128i fromS = RotlByLane(_mm_set1_epi16(int16_t(s)));
  __m128i sLow = AddMod(low, fromS);
  __m128i sHigh = AddMod(high, Rotl<8>(fromS));
  if (__builtin_expect(_mm_movemask_epi8(_mm_or_si128(Unsure(sLow), Unsure(sHigh))) != 0, 0))
    return RotateSumBytes(s, p, p + 16);
  return uint16_t(next);
}
#else
inline uint16_t RotateSum16(uint16_t s, const uint8_t* p) { return RotateSumBytes(s, p, p + 16); }
#endif

// The sum carried on from s over [p, end).
inline uint16_t RotateSum(uint16_t s, const uint8_t* p, const uint8_t* end) {
  for (; end - p >= 16; p += 16) s = RotateSum16(s, p);
  return RotateSumBytes(s, p, end);
}

}  // namespace kelvo
