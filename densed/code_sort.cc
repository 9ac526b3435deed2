// The length sort of code slots. The quicksort's order is kept exactly; what
// makes it quick is how each partition finds it:
//  - a range of up to 64 keys is partitioned with two bit masks, the keys
//    its forward scan would stop at and those its backward scan would stop
//    at (found eight keys at a time with SSE2, one at a time otherwise), so
//    the scans cost no branch per key;
//  - a longer range takes the same stops from two lists of positions;
//  - a range of two to five keys is not partitioned at all: the order the
//    quicksort leaves depends only on how its lengths compare, and a table
//    made at compile time gives it for every such pattern;
//  - nor is a range of up to 64 keys that all have one length: the order
//    left of it depends only on its size, and another such table gives it.
// Branches that would go either way from key to key are the cost here, so
// the range bookkeeping is branch-free too.
#include "densed/code_sort.h"

#include <array>
#include <bit>
#include <cstring>

#include "densed/code_table.h"
#include "densed/simd.h"

#if KELVO_WIDE_RUNTIME
#include <immintrin.h>
#endif

namespace kelvo {
namespace {

struct Range {
  int l, r;
};

// The quicksort as the format gives it, on 32-bit keys (length in the high
// half), with room for StackRoom ranges on its stack. Also the source of the
// short ranges' table, hence constexpr.
template <int StackRoom>
constexpr void PlainSortKeysByLength(uint32_t* key, int lastSlot) {
  Range stack[StackRoom] = {};
  int top = 0;
  stack[top++] = {0, lastSlot};
  while (top > 0) {
    Range range = stack[--top];
    int l = range.l, r = range.r;
    while (l < r) {
      int i = l, j = r;
      const uint32_t pivot = key[(l + r) / 2] >> 16;
      do {
        while ((key[i] >> 16) > pivot) ++i;
        while ((key[j] >> 16) < pivot) --j;
        if (i <= j) {
          const uint32_t t = key[i];
          key[i] = key[j];
          key[j] = t;
          ++i;
          --j;
        }
      } while (i <= j);
      if (j - l < r - i) {
        if (i < r) stack[top++] = {i, r};
        r = j;
      } else {
        if (l < j) stack[top++] = {l, j};
        l = i;
      }
    }
  }
}

// Short keys: the length in bits 9..13 (so below 32), the slot in bits 0..8.
// As signed 16-bit numbers they compare as their lengths do, and so do the
// bounds a partition compares them with (a length up to 32, shifted).
constexpr unsigned ShortKeyLengthShift = 9;
constexpr unsigned ShortKeySlotMask = 0x1FF;
// Keys past a range that its partition may load (and a short range's order
// may rewrite with their own values).
constexpr int ShortKeyRoom = 32;

constexpr int ShortRangeMost = 5;

// The quicksort's order of a range of n (2..5) keys is looked up by the rank
// of each key in the range: the number of its keys that are shorter. A key
// past the range counts as shorter than every key in it, so that with the
// keys past it the k-th key's rank is its rank in the range plus 5 - n, and
// a key past the range has rank 0. The pattern sums rank_k * 5^k over all
// five keys; ShortPatternsFrom[n] + pattern is the entry of the table, which
// holds 3-bit source positions, the k-th for the k-th key of the sorted
// range (positions from n on stay where they are).
constexpr std::array<int, ShortRangeMost + 1> ShortPatternsFrom = {0, 0, 0, 25, 150, 775};
constexpr int ShortPatterns = 775 + 3125;

struct ShortRangeOrders {
  std::array<uint16_t, ShortPatterns> order{};
  constexpr ShortRangeOrders() {
    for (int n = 2; n <= ShortRangeMost; ++n) {
      int ranks = 1;  // n^n ways to give each of n keys a rank below n
      for (int k = 0; k < n; ++k) ranks *= n;
      for (int way = 0; way < ranks; ++way) {
        uint32_t key[ShortRangeMost] = {};
        int pattern = 0, scale = 1, digits = way;
        for (int k = 0; k < n; ++k) {
          const int rank = digits % n;
          digits /= n;
          key[k] = (uint32_t(rank) << 16) | uint32_t(k);
          pattern += (rank + ShortRangeMost - n) * scale;
          scale *= 5;
        }
        for (int k = n; k < ShortRangeMost; ++k) key[k] = uint32_t(k);
        PlainSortKeysByLength<8>(key, n - 1);
        uint16_t sources = 0;
        for (int k = 0; k < ShortRangeMost; ++k) sources = uint16_t(sources | ((key[k] & 7) << (3 * k)));
        order[size_t(ShortPatternsFrom[size_t(n)] + pattern)] = sources;
      }
    }
  }
};
constexpr ShortRangeOrders ShortOrders;

// Puts the n (2..5) keys at key into the quicksort's order. Reads and
// rewrites five keys; those from n on get their own values back.
inline void OrderShortRange(uint16_t* key, int n) {
  uint32_t value[ShortRangeMost], length[ShortRangeMost];
  for (int k = 0; k < ShortRangeMost; ++k) {
    value[k] = key[k];
    // A key in the range gets bit 5 (above any short key's length), one
    // past it the length 0.
    const uint32_t inRange = uint32_t(k - n) >> 31;
    length[k] = ((value[k] >> ShortKeyLengthShift) | 32) & (0u - inRange);
  }
  int pattern = 0;
  int scale = 1;
  for (int a = 0; a < ShortRangeMost; ++a) {
    int rank = 0;
    for (int b = 0; b < ShortRangeMost; ++b) rank += length[b] < length[a];
    pattern += rank * scale;
    scale *= 5;
  }
  const unsigned sources = ShortOrders.order[size_t(ShortPatternsFrom[size_t(n)] + pattern)];
  for (int k = 0; k < ShortRangeMost; ++k) key[k] = uint16_t(value[(sources >> (3 * k)) & 7]);
}

// A range whose keys all have one length is partitioned without a single
// key being passed over (every key stops both scans), so what the quicksort
// leaves of it, its parts and theirs included, depends only on its size:
// a table made at compile time gives that order for every size up to 64.
// (Not in the compact build, whose image it would grow; there such a range
// is partitioned as any other.)
#if !defined(KELVO_COMPACT)
constexpr int EvenRangeMost = 64;

struct EvenRangeOrders {
  // order[n][k]: the position, before the sort, of the key the sort leaves
  // at k in a range of n keys of one length.
  std::array<std::array<uint8_t, EvenRangeMost>, EvenRangeMost + 1> order{};
  constexpr EvenRangeOrders() {
    for (int n = 2; n <= EvenRangeMost; ++n) {
      uint32_t key[EvenRangeMost] = {};
      for (int k = 0; k < n; ++k) key[k] = (uint32_t(1) << 16) | uint32_t(k);
      PlainSortKeysByLength<EvenRangeMost>(key, n - 1);
      for (int k = 0; k < n; ++k) order[size_t(n)][size_t(k)] = uint8_t(key[k] & 0xFFFF);
    }
  }
};
constexpr EvenRangeOrders EvenOrders;

// Puts the n (up to 64) keys at key, all of one length, into the order the
// quicksort would leave them in.
inline void OrderEvenRange(uint16_t* key, int n) {
  uint16_t before[EvenRangeMost];
  std::memcpy(before, key, sizeof(uint16_t) * size_t(n));
  const uint8_t* order = EvenOrders.order[size_t(n)].data();
  for (int k = 0; k < n; ++k) key[k] = before[order[k]];
}
#endif

// The stops of a partition of key[0..n-1] (n <= 64) around pivot: in
// notLonger the keys no longer than it (where the forward scan stops), in
// notShorter those no shorter (where the backward scan stops).
inline void ScanStops(const uint16_t* key, int n, unsigned pivot, uint64_t& notLonger,
                      uint64_t& notShorter) {
#if KELVO_SSE2
  const __m128i longerFrom = _mm_set1_epi16(int16_t((pivot + 1) << ShortKeyLengthShift));
  const __m128i shorterBelow = _mm_set1_epi16(int16_t((pivot << ShortKeyLengthShift) - 1));
  uint64_t f = 0, b = 0;
  const int chunks = (n + 15) >> 4;
  for (int c = 0; c < chunks; ++c) {
    const __m128i* at = reinterpret_cast<const __m128i*>(key + c * 16);
    const __m128i v0 = _mm_loadu_si128(at);
    const __m128i v1 = _mm_loadu_si128(at + 1);
    const uint64_t fc = uint16_t(_mm_movemask_epi8(
        _mm_packs_epi16(_mm_cmplt_epi16(v0, longerFrom), _mm_cmplt_epi16(v1, longerFrom))));
    const uint64_t bc = uint16_t(_mm_movemask_epi8(
        _mm_packs_epi16(_mm_cmpgt_epi16(v0, shorterBelow), _mm_cmpgt_epi16(v1, shorterBelow))));
    f |= fc << (16 * c);
    b |= bc << (16 * c);
  }
  if (n < 64) {
    const uint64_t inRange = (uint64_t(1) << n) - 1;
    f &= inRange;
    b &= inRange;
  }
#else
  uint64_t f = 0, b = 0;
  for (int k = 0; k < n; ++k) {
    const unsigned length = key[k] >> ShortKeyLengthShift;
    f |= uint64_t(length <= pivot) << k;
    b |= uint64_t(length >= pivot) << k;
  }
#endif
  notLonger = f;
  notShorter = b;
}

#if KELVO_WIDE_RUNTIME
#define KELVO_WIDE_TARGET __attribute__((target("avx512f,avx512bw,avx512vbmi2,bmi,bmi2,lzcnt")))

// ScanStops with AVX-512 (the sort's form on hosts that have it): 32 keys a
// compare, loads masked to the range.
KELVO_WIDE_TARGET inline void ScanStopsWide(const uint16_t* key, int n, unsigned pivot,
                                            uint64_t& notLonger, uint64_t& notShorter) {
  const __m512i longerFrom = _mm512_set1_epi16(int16_t((pivot + 1) << ShortKeyLengthShift));
  const __m512i shorterBelow = _mm512_set1_epi16(int16_t((pivot << ShortKeyLengthShift) - 1));
  const uint64_t inRange = n < 64 ? (uint64_t(1) << n) - 1 : ~uint64_t(0);
  const __m512i v0 = _mm512_maskz_loadu_epi16(__mmask32(inRange), key);
  const __m512i v1 = _mm512_maskz_loadu_epi16(__mmask32(inRange >> 32), key + 32);
  const uint64_t f = uint64_t(_mm512_cmplt_epi16_mask(v0, longerFrom)) |
                     uint64_t(_mm512_cmplt_epi16_mask(v1, longerFrom)) << 32;
  const uint64_t b = uint64_t(_mm512_cmpgt_epi16_mask(v0, shorterBelow)) |
                     uint64_t(_mm512_cmpgt_epi16_mask(v1, shorterBelow)) << 32;
  notLonger = f & inRange;
  notShorter = b & inRange;
}

// The stop lists of PartitionByLists with AVX-512: the positions of 32 keys
// at a time, each list taking those its scan stops at.
KELVO_WIDE_TARGET inline void ListStopsWide(const uint16_t* key, int l, int r, unsigned pivot,
                                            uint16_t* forward, int& forwardCount,
                                            uint16_t* backward, int& backwardCount) {
  const __m512i longerFrom = _mm512_set1_epi16(int16_t((pivot + 1) << ShortKeyLengthShift));
  const __m512i shorterBelow = _mm512_set1_epi16(int16_t((pivot << ShortKeyLengthShift) - 1));
  const __m512i lanes = _mm512_set_epi16(31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18,
                                         17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2,
                                         1, 0);
  int f = 0, b = 0;
  for (int k = l; k <= r; k += 32) {
    const int left = r - k + 1;
    const __mmask32 inRange = left >= 32 ? ~__mmask32(0) : __mmask32((1u << left) - 1);
    const __m512i v = _mm512_maskz_loadu_epi16(inRange, key + k);
    const __m512i at = _mm512_add_epi16(lanes, _mm512_set1_epi16(int16_t(k)));
    const __mmask32 stopF = _mm512_mask_cmplt_epi16_mask(inRange, v, longerFrom);
    const __mmask32 stopB = _mm512_mask_cmpgt_epi16_mask(inRange, v, shorterBelow);
    _mm512_mask_compressstoreu_epi16(forward + f, stopF, at);
    _mm512_mask_compressstoreu_epi16(backward + b, stopB, at);
    f += __builtin_popcount(stopF);
    b += __builtin_popcount(stopB);
  }
  forwardCount = f;
  backwardCount = b;
}
#endif

// The k-th swap of a partition exchanges the k-th forward stop with the
// k-th backward stop from the top, for as long as the first lies below the
// second. Then the scans stop at the next stops, or, where those lie past
// the last swapped pair (low, high), at that pair (which now holds a stop
// for them); if they meet on one key, that key is passed over by both. The
// ends (i, j) the partition loop would end with, from the next stops (a
// position at or past the pair where a scan has none left).
inline void ScanEnds(int nextForward, int nextBackward, int low, int high, int& iOut, int& jOut) {
  const int i = nextForward < high ? nextForward : high;
  const int j = nextBackward > low ? nextBackward : low;
  const int met = i == j;
  iOut = i + met;
  jOut = j - met;
}

// A range of up to 64 keys; the ends relative to key.
// False, with nothing moved, when every key has the pivot's length (never
// in the compact build).
template <bool Wide>
__attribute__((always_inline)) inline bool PartitionByMasks(uint16_t* key, int n, int& iOut,
                                                            int& jOut) {
  const unsigned pivot = key[(n - 1) / 2] >> ShortKeyLengthShift;
  uint64_t forward, backward;
#if KELVO_WIDE_RUNTIME
  if constexpr (Wide) {
    ScanStopsWide(key, n, pivot, forward, backward);
  } else {
    ScanStops(key, n, pivot, forward, backward);
  }
#else
  ScanStops(key, n, pivot, forward, backward);
#endif
#if !defined(KELVO_COMPACT)
  const uint64_t all = n < 64 ? (uint64_t(1) << n) - 1 : ~uint64_t(0);
  if ((forward & backward) == all) return false;
#endif
  int low = -1, high = n;
  // Both masks hold the pivot's key, so neither is empty here.
  int p = std::countr_zero(forward);
  int q = 63 - std::countl_zero(backward);
  while (p < q) {
    const uint16_t t = key[p];
    key[p] = key[q];
    key[q] = t;
    low = p;
    high = q;
    forward &= forward - 1;
    backward ^= uint64_t(1) << q;
    p = forward != 0 ? std::countr_zero(forward) : 64;
    q = backward != 0 ? 63 - std::countl_zero(backward) : -1;
  }
  ScanEnds(p, q, low, high, iOut, jOut);
  return true;
}

// The stop lists of a partition of key[l..r] around pivot: the positions
// of the keys no longer than it, and of those no shorter, in order.
inline void ListStops(const uint16_t* key, int l, int r, unsigned pivot, uint16_t* forward,
                      int& forwardCount, uint16_t* backward, int& backwardCount) {
  forwardCount = 0;
  backwardCount = 0;
  for (int k = l; k <= r; ++k) {
    const unsigned length = key[k] >> ShortKeyLengthShift;
    forward[forwardCount] = uint16_t(k);
    forwardCount += length <= pivot;
    backward[backwardCount] = uint16_t(k);
    backwardCount += length >= pivot;
  }
}

// A longer range, key[l..r].
template <bool Wide>
__attribute__((always_inline)) inline void PartitionByLists(uint16_t* key, int l, int r, int& iOut,
                                                            int& jOut) {
  const unsigned pivot = key[(l + r) / 2] >> ShortKeyLengthShift;
  // Room for a whole last step of 32 positions past the range.
  uint16_t forward[CodeSlotCount + 32], backward[CodeSlotCount + 32];
  int forwardCount, backwardCount;
#if KELVO_WIDE_RUNTIME
  if constexpr (Wide) {
    ListStopsWide(key, l, r, pivot, forward, forwardCount, backward, backwardCount);
  } else {
    ListStops(key, l, r, pivot, forward, forwardCount, backward, backwardCount);
  }
#else
  ListStops(key, l, r, pivot, forward, forwardCount, backward, backwardCount);
#endif
  const uint16_t* down = backward + backwardCount - 1;  // down[-m]: the m-th stop from the top
  // The forward stops rise and the backward ones fall, so the pairs that
  // swap are the first ones, up to where a forward stop first reaches its
  // backward one: found by halving.
  int swaps = 0, beyond = forwardCount < backwardCount ? forwardCount : backwardCount;
  while (swaps < beyond) {
    const int m = (swaps + beyond) / 2;
    if (forward[m] < down[-m]) {
      swaps = m + 1;
    } else {
      beyond = m;
    }
  }
  for (int m = 0; m < swaps; ++m) {
    const uint16_t t = key[forward[m]];
    key[forward[m]] = key[down[-m]];
    key[down[-m]] = t;
  }
  const int low = swaps != 0 ? forward[swaps - 1] : l - 1;
  const int high = swaps != 0 ? down[-(swaps - 1)] : r + 1;
  ScanEnds(swaps < forwardCount ? forward[swaps] : r + 1, swaps < backwardCount ? down[-swaps] : l - 1,
           low, high, iOut, jOut);
}

// The quicksort on short keys, key[0..lastSlot] with ShortKeyRoom keys after.
template <bool Wide>
__attribute__((always_inline)) inline void SortShortKeys(uint16_t* key, int lastSlot) {
  Range stack[CodeSlotCount + 1];
  int top = 0;
  stack[top++] = {0, lastSlot};
  while (top > 0) {
    Range range = stack[--top];
    int l = range.l, r = range.r;
    while (l < r) {
      const int n = r - l + 1;
      if (n <= ShortRangeMost) {
        OrderShortRange(key + l, n);
        break;
      }
      int i, j;
      if (n <= 64) {
        if (!PartitionByMasks<Wide>(key + l, n, i, j)) {
#if !defined(KELVO_COMPACT)
          OrderEvenRange(key + l, n);
#endif
          break;
        }
        i += l;
        j += l;
      } else {
        PartitionByLists<Wide>(key, l, r, i, j);
      }
      // Go on with the smaller side and keep the other for later (an empty
      // or one-key side is kept too, but the stack top is not moved past it).
      const bool leftSmaller = j - l < r - i;
      const int keepL = leftSmaller ? i : l;
      const int keepR = leftSmaller ? r : j;
      stack[top] = {keepL, keepR};
      top += keepL < keepR;
      const int nextL = leftSmaller ? l : i;
      const int nextR = leftSmaller ? j : r;
      l = nextL;
      r = nextR;
    }
  }
}

// The sort as it is compiled for any host, and with AVX-512 (where a
// run-time test finds the processor has it).
void SortShortKeysByLength(uint16_t* key, int lastSlot) { SortShortKeys<false>(key, lastSlot); }

#if KELVO_WIDE_RUNTIME
KELVO_WIDE_TARGET void SortShortKeysByLengthWide(uint16_t* key, int lastSlot) {
  SortShortKeys<true>(key, lastSlot);
}

bool HaveWideSort() {
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("bmi") &&
         __builtin_cpu_supports("bmi2");
}
#endif

}  // namespace

void SortKeysByLength(uint32_t* key, int lastSlot) {
  if (lastSlot <= 0) return;
  uint16_t shortKey[CodeSlotCount + ShortKeyRoom];
  uint32_t longest = 0;
  for (int k = 0; k <= lastSlot; ++k) {
    const uint32_t length = key[k] >> 16;
    longest |= length;
    shortKey[k] = uint16_t((length << ShortKeyLengthShift) | (key[k] & ShortKeySlotMask));
  }
  if (longest >= 32) {
    // Only trees refused for their depth have such lengths.
    PlainSortKeysByLength<CodeSlotCount>(key, lastSlot);
    return;
  }
  std::memset(shortKey + lastSlot + 1, 0, sizeof(uint16_t) * ShortKeyRoom);
#if KELVO_WIDE_RUNTIME
  if (HaveWideSort()) {
    SortShortKeysByLengthWide(shortKey, lastSlot);
  } else {
    SortShortKeysByLength(shortKey, lastSlot);
  }
#else
  SortShortKeysByLength(shortKey, lastSlot);
#endif
  for (int k = 0; k <= lastSlot; ++k)
    key[k] = (uint32_t(shortKey[k] >> ShortKeyLengthShift) << 16) | (shortKey[k] & ShortKeySlotMask);
}

}  // namespace kelvo
