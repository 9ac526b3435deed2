// The rotate-and-add sum, 512 bytes at a time with AVX-512.
//
// A stretch of 512 bytes is cut into 32 pieces of 16 bytes, and the sum runs
// over all 32 pieces at once, one 16-bit lane each: sixteen steps of a
// plain (wrapping) add and a rotation by one, exactly the byte-by-byte sum.
// What each lane needs is the sum as it stands at its piece's start. That is
// guessed first: modulo 65535 a rotation by one is a doubling and sixteen of
// them are none, so, as long as no add carries out of 16 bits, the sum after
// a piece is the sum before it plus what the piece gives from 0. The guesses
// are the running totals of those parts. Then the pieces are summed from
// their guesses and every piece's end is compared with the next piece's
// guess: where they all agree, every lane started from the exact sum (the
// first one does, and each next one starts where the one before ended). At
// the first piece whose end differs, the next piece gets that end and the
// pieces after it are moved by the same amount; the stretch is summed again
// until all agree. Each round makes at least one more piece exact, and most
// stretches need one or two.
#include "densed/rotate_sum_wide.h"

#include <algorithm>

#include "densed/rotate_sum.h"
#include "densed/simd.h"

#if KELVO_WIDE_RUNTIME
#include <immintrin.h>
#endif

namespace kelvo {

#if KELVO_WIDE_RUNTIME

bool WideRotateSumAvailable() {
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("avx2");
}

namespace {

#define KELVO_WIDE_TARGET __attribute__((target("avx2,avx512f,avx512bw,avx512vbmi2")))

// After the transposition below, lane w of a step holds a byte of piece
// PieceOfLane(w): the even pieces in lanes 0..15, the odd ones in 16..31.
constexpr int PieceOfLane(int w) { return w < 16 ? 2 * w : 2 * (w - 16) + 1; }
constexpr int LaneOfPiece(int c) { return c % 2 == 0 ? c / 2 : 16 + c / 2; }

struct Indices {
  alignas(64) uint16_t toLanes[32];   // piece order to lane order
  alignas(64) uint16_t toPieces[32];  // lane order to piece order
  alignas(64) uint16_t previous[32];  // lane order to piece order, one piece on
  alignas(64) uint16_t next[32];      // piece order, the next piece's value
  alignas(64) uint16_t back[5][32];   // piece order, 1, 2, 4, 8, 16 pieces back
};

constexpr Indices MakeIndices() {
  Indices x{};
  for (int k = 0; k < 32; ++k) {
    x.toLanes[k] = uint16_t(PieceOfLane(k));
    x.toPieces[k] = uint16_t(LaneOfPiece(k));
    x.previous[k] = uint16_t(k == 0 ? 0 : LaneOfPiece(k - 1));
    x.next[k] = uint16_t(k == 31 ? 31 : k + 1);
    for (int s = 0; s < 5; ++s) x.back[s][k] = uint16_t(k >= (1 << s) ? k - (1 << s) : 0);
  }
  return x;
}
constexpr Indices SumIndices = MakeIndices();

// Rounds every stretch is given before its first test.
constexpr int FixedRounds = 1;

KELVO_WIDE_TARGET inline __m512i Load(const uint16_t* p) { return _mm512_load_si512(p); }

// Addition modulo 65535 with the end-around carry, in every lane.
KELVO_WIDE_TARGET inline __m512i AddMod(__m512i a, __m512i b) {
  const __m512i sum = _mm512_add_epi16(a, b);
  const __mmask32 carry = _mm512_cmplt_epu16_mask(sum, a);
  return _mm512_mask_add_epi16(sum, carry, sum, _mm512_set1_epi16(1));
}

// Sixteen steps of the exact sum in every lane from start.
KELVO_WIDE_TARGET inline __m512i SumSteps(__m512i x, const __m512i* step) {
  for (int t = 0; t < 16; ++t) {
    x = _mm512_add_epi16(x, step[t]);
    x = _mm512_shldi_epi16(x, x, 1);
  }
  return x;
}

// The 16 x 16 bytes of each 128-bit half of row[0..15] transposed in place:
// afterwards row[t] holds byte t of every row, in row order.
KELVO_WIDE_TARGET inline void Transpose(__m256i* row) {
  __m256i a[16], b[16], c[16];
  for (int i = 0; i < 8; ++i) {
    a[2 * i] = _mm256_unpacklo_epi8(row[2 * i], row[2 * i + 1]);
    a[2 * i + 1] = _mm256_unpackhi_epi8(row[2 * i], row[2 * i + 1]);
  }
  for (int g = 0; g < 4; ++g) {
    b[4 * g + 0] = _mm256_unpacklo_epi16(a[4 * g], a[4 * g + 2]);
    b[4 * g + 1] = _mm256_unpackhi_epi16(a[4 * g], a[4 * g + 2]);
    b[4 * g + 2] = _mm256_unpacklo_epi16(a[4 * g + 1], a[4 * g + 3]);
    b[4 * g + 3] = _mm256_unpackhi_epi16(a[4 * g + 1], a[4 * g + 3]);
  }
  for (int h = 0; h < 2; ++h) {
    for (int q = 0; q < 4; ++q) {
      c[8 * h + 2 * q] = _mm256_unpacklo_epi32(b[8 * h + q], b[8 * h + 4 + q]);
      c[8 * h + 2 * q + 1] = _mm256_unpackhi_epi32(b[8 * h + q], b[8 * h + 4 + q]);
    }
  }
  for (int m = 0; m < 8; ++m) {
    row[2 * m] = _mm256_unpacklo_epi64(c[m], c[8 + m]);
    row[2 * m + 1] = _mm256_unpackhi_epi64(c[m], c[8 + m]);
  }
}

// One stretch on its way: its steps, each piece's start as it stands, and
// after a round each piece's end and which pieces are wrong.
struct Stretch {
  __m512i step[16];
  __m512i starts;
  __m512i ends;
  uint32_t wrong;
};

// The steps of the stretch at p and the guessed starts of its pieces: the
// running totals (modulo 65535) of each piece's sum from 0, the first piece
// starting from s.
KELVO_WIDE_TARGET inline void StartStretch(uint16_t s, const uint8_t* p, Stretch& x) {
  __m256i row[16];
  for (int r = 0; r < 16; ++r)
    row[r] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * r));
  Transpose(row);
  for (int t = 0; t < 16; ++t) x.step[t] = _mm512_cvtepu8_epi16(row[t]);
  const __m512i fromZero = SumSteps(_mm512_setzero_si512(), x.step);
  __m512i total =
      _mm512_maskz_permutexvar_epi16(~__mmask32(1), Load(SumIndices.previous), fromZero);
  for (int k = 0; k < 5; ++k) {
    const __mmask32 reach = __mmask32(~0u << (1 << k));
    total = AddMod(total, _mm512_maskz_permutexvar_epi16(reach, Load(SumIndices.back[k]), total));
  }
  x.starts = AddMod(_mm512_set1_epi16(int16_t(s)), total);
}

// One round: every piece summed from its start, the wrong pieces found, and
// the first of them fixed: the pieces up to it are exact, the next one
// starts where it ends, and those after move by as much. With none wrong,
// nothing moves.
KELVO_WIDE_TARGET inline void SumRound(Stretch& x) {
  x.ends = _mm512_permutexvar_epi16(
      Load(SumIndices.toPieces),
      SumSteps(_mm512_permutexvar_epi16(Load(SumIndices.toLanes), x.starts), x.step));
  const __m512i next = _mm512_permutexvar_epi16(Load(SumIndices.next), x.starts);
  x.wrong = _mm512_cmpneq_epu16_mask(x.ends, next) & 0x7FFFFFFFu;
  const int c = __builtin_ctz(x.wrong | 0x80000000u);
  const __m512i end = _mm512_permutexvar_epi16(_mm512_set1_epi16(int16_t(c)), x.ends);
  const __m512i guess = _mm512_permutexvar_epi16(_mm512_set1_epi16(int16_t(c + 1)), x.starts);
  const __m512i off = AddMod(end, _mm512_xor_si512(guess, _mm512_set1_epi16(-1)));
  const __m512i moved = AddMod(x.starts, off);
  x.starts = _mm512_mask_mov_epi16(x.starts, __mmask32(~uint64_t(0) << (c + 2)), moved);
  x.starts = _mm512_mask_mov_epi16(x.starts, __mmask32(uint64_t(1) << (c + 1)), end);
}

// Rounds until one finds every piece right; the stretch's sum.
KELVO_WIDE_TARGET inline uint16_t FinishStretch(Stretch& x) {
  while (x.wrong != 0) SumRound(x);
  alignas(64) uint16_t piecesEnd[32];
  _mm512_store_si512(piecesEnd, x.ends);
  return piecesEnd[31];
}

// A fixed number of rounds first, without a test: most stretches are exact
// by then, and a branch that went either way from stretch to stretch would
// cost more than the rounds.
KELVO_WIDE_TARGET uint16_t SumStretch(uint16_t s, const uint8_t* p) {
  Stretch x;
  StartStretch(s, p, x);
  for (int r = 0; r < FixedRounds; ++r) SumRound(x);
  return FinishStretch(x);
}

// Stretches of N separate sums side by side, so that each one's rounds fill
// the others' waits.
template <int N>
KELVO_WIDE_TARGET void SumStretches(uint16_t* s, const uint8_t* const* p, size_t at) {
  Stretch x[N];
  for (int i = 0; i < N; ++i) StartStretch(s[i], p[i] + at, x[i]);
  for (int r = 0; r < FixedRounds; ++r)
    for (int i = 0; i < N; ++i) SumRound(x[i]);
  for (int i = 0; i < N; ++i) s[i] = FinishStretch(x[i]);
}

}  // namespace

uint16_t RotateSumWideStretches(uint16_t s, const uint8_t* p, size_t stretches) {
  for (size_t k = 0; k < stretches; ++k) s = SumStretch(s, p + 512 * k);
  return s;
}

void RotateSumSideBySide(int n, uint16_t* s, const uint8_t* const* p, const size_t* sizes) {
  size_t done = 0;
  if (n >= 2 && WideRotateSumAvailable()) {
    size_t both = sizes[0];
    for (int i = 1; i < n; ++i) both = std::min(both, sizes[i]);
    for (; done + 512 <= both; done += 512) {
      if (n == 2) SumStretches<2>(s, p, done);
      else if (n == 3) SumStretches<3>(s, p, done);
      else SumStretches<4>(s, p, done);
    }
  }
  for (int i = 0; i < n; ++i) s[i] = RotateSumLong(s[i], p[i] + done, p[i] + sizes[i]);
}

uint16_t RotateSumLong(uint16_t s, const uint8_t* p, const uint8_t* end) {
  const size_t stretches = size_t(end - p) / 512;
  if (stretches != 0 && WideRotateSumAvailable()) {
    s = RotateSumWideStretches(s, p, stretches);
    p += 512 * stretches;
  }
  return RotateSum(s, p, end);
}

#else

bool WideRotateSumAvailable() { return false; }

uint16_t RotateSumWideStretches(uint16_t s, const uint8_t* p, size_t stretches) {
  return RotateSum(s, p, p + 512 * stretches);
}

uint16_t RotateSumLong(uint16_t s, const uint8_t* p, const uint8_t* end) {
  return RotateSum(s, p, end);
}

void RotateSumSideBySide(int n, uint16_t* s, const uint8_t* const* p, const size_t* sizes) {
  for (int i = 0; i < n; ++i) s[i] = RotateSum(s[i], p[i], p[i] + sizes[i]);
}

#endif

}  // namespace kelvo
