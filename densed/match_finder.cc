// The match finder's hot loops. A search walks the whole chain of its
// position (no length or count limit: the result is part of the format) and
// keeps the newest of the longest candidates. Four things keep it quick
// without changing what it finds: a candidate is first tested on the bytes
// just up to the current best length, eight at a time; lengths are compared
// a machine word at a time; a walk ends as soon as the best length has
// reached its cap, since only a strictly longer candidate could replace it;
// and the chain through a run of one byte value is taken a stretch at a time.
// A search that starts in a run walks only until it has a candidate as long
// as the run: the candidates that are longer than the run come from the
// index of run ends.
//
// The chains are kept per chain key, finer than the hash: a search walks
// only the positions of its key, which are the positions of its hash that
// can match, save two. A walk of the hash's chain would examine every one
// of them, from the newest down to the first at or below the floor, and keep
// the newest of the longest: so the result is the same when the key's walk
// stops above the floor, the walk's last candidate comes from the chain's
// floor head, and the last two positions of the history (chained under
// bytes they no longer hold) are examined on their own, the newer winning
// between two as long.
#include "densed/match_finder.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "densed/little_endian.h"
#include "densed/simd.h"

namespace kelvo {
namespace {

// Eight bytes, the first in the lowest bits: masks of the low bytes and
// counts of trailing zero bits then mean the first bytes in memory.
__attribute__((always_inline)) inline uint64_t Load64(const uint8_t* p) { return LoadLE64(p); }

// The slot that holds the link of position q.
inline uint32_t SlotOf(uint32_t q) { return q >= BlockSize ? q - BlockSize : q; }

// The chain steps of a slot: the next eight positions of the chain from the
// slot's position, the first four in near (the first in its low 16 bits),
// the others in far. The words are stored and loaded as they lie in memory,
// so each 16-bit element is one step on every host (the slide treats the
// elements one by one).
struct ChainSteps {
  uint64_t near, far;
};
inline ChainSteps StepsOf(const MatchModel& m, uint32_t slot) {
  ChainSteps steps;
  std::memcpy(&steps.near, m.chainSteps + 8 * size_t(slot), 8);
  std::memcpy(&steps.far, m.chainSteps + 8 * size_t(slot) + 4, 8);
  return steps;
}

// Also records the next steps of the chain beyond p's link: the link and
// the first seven steps of p's link. Those are still in place whenever a
// walk reads them: a walk follows a position c's link only while c lies
// within BlockSize of the search position, so the block position that would
// reuse c's slot (c + BlockSize) has not been inserted yet. Returns the
// steps it stored for p: the first turn of p's walk.
inline ChainSteps Insert(MatchModel& m, const uint8_t* work, uint32_t p) {
  const uint32_t key = m.positionHashes[p - BlockSize];
  uint32_t c = m.hashHeads[key];
  const ChainSteps from = StepsOf(m, SlotOf(c));
  const uint64_t near = (from.near << 16) | c;
  const uint64_t far = (from.far << 16) | (from.near >> 48);
  std::memcpy(m.chainSteps + 8 * size_t(p - BlockSize), &near, 8);
  std::memcpy(m.chainSteps + 8 * size_t(p - BlockSize) + 4, &far, 8);
  // How many steps down from p the chain runs through consecutive positions
  // of p's byte value, each linked to the one before.
  uint32_t stretch = 0;
  if (c + 1 == p && work[c] == work[p]) {
    stretch = uint32_t(m.runLinks[SlotOf(c)]) + 1;
    if (stretch > 0xFFFF) stretch = 0xFFFF;
  }
  m.runLinks[p - BlockSize] = uint16_t(stretch);
  m.hashHeads[key] = uint16_t(p);
  m.blockHashes[p - BlockSize] = uint16_t(key >> 2);
  return ChainSteps{near, far};
}

// The hash of the chain position q is in, or NoPosition.
inline uint32_t ChainOf(const MatchModel& m, uint32_t q) {
  return q >= BlockSize ? m.blockHashes[q - BlockSize] : m.historyHashes[q];
}

// The chain of run ends of runs of z ended by the byte y (other pairs share
// it; their ends are told apart by their bytes).
inline uint32_t RunEndKey(uint32_t z, uint32_t y) { return ((z << 6) ^ y) & (HashSize - 1); }

// The bytes of x that are 0 get 0x80, the others 0 (exactly, with no carry
// from one byte into the next).
inline uint64_t ZeroBytes(uint64_t x) {
  constexpr uint64_t Low7 = 0x7F7F7F7F7F7F7F7Full;
  return ~(((x & Low7) + Low7) | x | Low7);
}

// The length of the run that ends at the run end x (at most 0xFFFF).
inline uint16_t RunLengthBefore(const uint8_t* work, uint32_t x) {
  const uint8_t z = work[x - 1];
  const uint64_t pattern = 0x0101010101010101ull * z;
  uint32_t from = x - 3;
  while (from >= 8 && Load64(work + from - 8) == pattern) from -= 8;
  while (from > 0 && work[from - 1] == z) --from;
  const uint32_t length = x - from;
  return uint16_t(length > 0xFFFF ? 0xFFFF : length);
}

// Lists the run end x.
inline void ListRunEnd(MatchModel& m, uint32_t x) { m.pendingRunEnds[m.pendingCount++] = uint16_t(x); }

// Lists the run ends from m.runEndsFrom up to end (exclusive), for the
// parse to chain as it reaches them. A run end e is a byte that differs
// from the three equal bytes before it. Reads up to eight bytes past end.
void ScanRunEnds(MatchModel& m, const uint8_t* work, uint32_t end) {
  m.pendingCount = 0;
  m.pendingNext = 0;
  uint32_t e = m.runEndsFrom < 3 ? 3 : m.runEndsFrom;
#if KELVO_SSE2
  // Sixteen at a time: bit j + 2 of all says whether byte e + j equals the
  // one before it, bits 0 and 1 the same for the two bytes before e.
  uint32_t before = uint32_t(work[e - 2] == work[e - 3]) | (uint32_t(work[e - 1] == work[e - 2]) << 1);
  for (; e + 16 <= end; e += 16) {
    const __m128i at = _mm_loadu_si128(reinterpret_cast<const __m128i*>(work + e));
    const __m128i back = _mm_loadu_si128(reinterpret_cast<const __m128i*>(work + e - 1));
    const uint32_t same = uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(at, back)));
    const uint32_t all = (same << 2) | before;
    uint32_t ends = ~(all >> 2) & (all >> 1) & all & 0xFFFF;
    before = same >> 14;
    while (ends != 0) {
      ListRunEnd(m, e + uint32_t(__builtin_ctz(ends)));
      ends &= ends - 1;
    }
  }
#endif
  constexpr uint64_t High = 0x8080808080808080ull;
  for (; e < end; e += 8) {
    // Byte k of each: whether byte e + k equals the one before it, and the
    // same one and two bytes back.
    uint64_t same0 = ZeroBytes(Load64(work + e) ^ Load64(work + e - 1));
    uint64_t same1 = ZeroBytes(Load64(work + e - 1) ^ Load64(work + e - 2));
    uint64_t same2 = ZeroBytes(Load64(work + e - 2) ^ Load64(work + e - 3));
    uint64_t ends = ~same0 & same1 & same2 & High;
    if (end - e < 8) ends &= (uint64_t(1) << (8 * (end - e))) - 1;
    while (ends != 0) {
      ListRunEnd(m, e + (uint32_t(__builtin_ctzll(ends)) >> 3));
      ends &= ends - 1;
    }
  }
}

// The chain keys of the n positions of the block and of the one after it.
void HashPositions(MatchModel& m, const uint8_t* work, uint32_t n) {
  const uint8_t* q = work + BlockSize;
  uint16_t* out = m.positionHashes;
  uint32_t k = 0;
#if KELVO_SSE2
  // Eight at a time in 16-bit lanes: the same steps (an add into the low
  // eight bits, dropping their carry, is the low byte of a plain add).
  const __m128i zero = _mm_setzero_si128();
  const __m128i high = _mm_set1_epi16(int16_t(0xFF00));
  const __m128i low = _mm_set1_epi16(0x00FF);
  for (; k + 8 <= n + 1; k += 8) {
    const __m128i b0 = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(q + k)), zero);
    const __m128i b1 = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(q + k + 1)), zero);
    const __m128i b2 = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(q + k + 2)), zero);
    __m128i t = _mm_slli_epi16(b0, 4);
    t = _mm_or_si128(_mm_and_si128(t, high), _mm_and_si128(_mm_add_epi16(t, b1), low));
    t = _mm_slli_epi16(t, 2);
    t = _mm_or_si128(_mm_and_si128(t, high), _mm_and_si128(_mm_add_epi16(t, b2), low));
    const __m128i product = _mm_mullo_epi16(_mm_or_si128(b0, _mm_slli_epi16(b1, 8)), _mm_set1_epi16(0x6A5D));
    t = _mm_or_si128(_mm_slli_epi16(t, 2), _mm_srli_epi16(product, 14));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), t);
  }
#endif
  for (; k <= n; ++k) out[k] = uint16_t(ChainKey(q + k));
}

// Chains the listed run ends up to upTo.
inline void AddRunEnds(MatchModel& m, const uint8_t* work, uint32_t upTo) {
  while (m.pendingNext < m.pendingCount && m.pendingRunEnds[m.pendingNext] <= upTo) {
    const uint32_t e = m.pendingRunEnds[m.pendingNext];
    const uint32_t key = RunEndKey(work[e - 1], work[e]);
    const uint32_t slot = SlotOf(e);
    m.runEndLinks[slot] = m.runEndHeads[key];
    m.runEndLengths[slot] = RunLengthBefore(work, e);
    m.runEndHeads[key] = uint16_t(e);
    ++m.pendingNext;
  }
}

// The last candidate of every walk of chain h from a search at floor +
// BlockSize: the chain's newest history position at or below floor, or 0.
inline uint32_t FloorHead(MatchModel& m, uint32_t floor, uint32_t h) {
  for (uint32_t f = m.floorDone + 1; f <= floor; ++f) {
    const uint32_t hf = m.historyHashes[f];
    if (hf != NoPosition) m.floorHeads[hf] = uint16_t(f);
  }
  if (floor > m.floorDone) m.floorDone = floor;
  return m.floorHeads[h];
}

// Number of leading bytes that agree at a and b, capped at cap. Reads up to
// seven bytes past b + cap (inside the WorkBuffer's room).
inline uint32_t MatchLength(const uint8_t* a, const uint8_t* b, uint32_t cap) {
  uint32_t len = 0;
  for (;;) {
    uint64_t diff = Load64(a + len) ^ Load64(b + len);
    if (diff != 0) {
      len += uint32_t(__builtin_ctzll(diff)) >> 3;
      return len < cap ? len : cap;
    }
    len += 8;
    if (len >= cap) return cap;
  }
}

// Number of leading bytes equal to z at q, at most limit. Reads up to seven
// bytes past q + limit.
inline uint32_t RunLength(const uint8_t* q, uint8_t z, uint32_t limit) {
  const uint64_t pattern = 0x0101010101010101ull * z;
  uint32_t len = 0;
  for (;;) {
    uint64_t diff = Load64(q + len) ^ pattern;
    if (diff != 0) {
      len += uint32_t(__builtin_ctzll(diff)) >> 3;
      return len < limit ? len : limit;
    }
    len += 8;
    if (len >= limit) return limit;
  }
}

// Insert(p), then walk p's chain. Returns the best length (2: no match) and
// sets bestPos when it is 3 or more.
//
// Runs of one byte value fill chains with consecutive positions (each
// linked to the one before it), which a plain walk would examine one by one.
// When p starts a run, such a stretch of the chain is taken in one step: the
// stretch is found by reading the same links and bytes the walk would, and
// the lengths along it follow from the run lengths alone, so the result
// (the newest of the longest, the stop once the cap is reached) is the
// walk's own.
__attribute__((always_inline)) inline uint32_t Search(MatchModel& m, const uint8_t* work, uint32_t p, uint32_t end,
                       uint32_t& bestPos, uint32_t shortest = 2) {
  // The first steps of the next position's walk, while this one runs.
  __builtin_prefetch(m.chainSteps + 8 * size_t(SlotOf(m.hashHeads[m.positionHashes[p + 1 - BlockSize]])));
  const ChainSteps firstSteps = Insert(m, work, p);
  const uint32_t cap = end - p;
  // Only a candidate longer than best counts: 2 for a full search; a
  // search whose result only matters when it is at least a given length
  // starts just below that (what it then returns below it stands for
  // anything shorter, without a position).
  uint32_t best = shortest;
  if (cap <= best) return best;  // nothing can be longer: the walk finds nothing
  const uint8_t* here = work + p;
  const uint32_t floor = p - BlockSize;
  const uint32_t h = m.positionHashes[p - BlockSize] >> 2;

  // Filter: the bytes from offset `offset` up to offset best must all agree
  // for a candidate to be longer than best.
  uint32_t offset = 0;
  uint64_t mask = 0;
  uint64_t want = 0;
  auto filterAtBest = [&]() {
    if (best >= 7) {
      offset = best - 7;
      mask = ~uint64_t(0);
    } else {
      offset = 0;
      mask = (uint64_t(1) << (8 * (best + 1))) - 1;
    }
    want = Load64(here + offset) & mask;
  };
  filterAtBest();
  // Takes a strictly longer candidate; true when the cap is reached.
  auto take = [&](uint32_t len, uint32_t pos) {
    best = len;
    bestPos = pos;
    if (best >= cap) return true;
    filterAtBest();
    return false;
  };
  auto examine = [&](uint32_t c) {
    if ((Load64(work + c + offset) & mask) == want) {
      uint32_t len = MatchLength(work + c, here, cap);
      if (len > best && take(len, c)) return true;
    }
    return false;
  };

  // The walk of the key's chain down to the floor, then the hash chain's
  // last candidate; it stops early once the cap is reached.
  auto walk = [&]() __attribute__((always_inline)) {
    // p starts a run of z of length run (counted up to the cap).
    const uint8_t z = here[0];
    const bool inRun = here[1] == z && here[2] == z;
    const uint32_t run = inRun ? RunLength(here, z, cap) : 0;
    constexpr uint32_t MinStretch = 1;

    uint32_t cur = p;
    if (!inRun) {
      // The plain walk, eight steps per turn: the eight are read at once,
      // and each is used only when the walk would go on past the one before.
      // The key chain's first position at or below the floor (its newest
      // there) ends the walk.
      // (The first turn's steps are those just stored for p.)
      uint32_t c;
      ChainSteps steps = firstSteps;
      for (;;) {
        // The next turn's steps, before this turn's tests decide anything.
        __builtin_prefetch(m.chainSteps + 8 * size_t(SlotOf(uint32_t(steps.far >> 48))));
        c = uint32_t(steps.near & 0xFFFF);
        if (c <= floor) break;
        if (examine(c)) return;
        c = uint32_t(steps.near >> 16) & 0xFFFF;
        if (c <= floor) break;
        if (examine(c)) return;
        c = uint32_t(steps.near >> 32) & 0xFFFF;
        if (c <= floor) break;
        if (examine(c)) return;
        c = uint32_t(steps.near >> 48);
        if (c <= floor) break;
        if (examine(c)) return;
        c = uint32_t(steps.far & 0xFFFF);
        if (c <= floor) break;
        if (examine(c)) return;
        c = uint32_t(steps.far >> 16) & 0xFFFF;
        if (c <= floor) break;
        if (examine(c)) return;
        c = uint32_t(steps.far >> 32) & 0xFFFF;
        if (c <= floor) break;
        if (examine(c)) return;
        c = uint32_t(steps.far >> 48);
        if (c <= floor) break;
        if (examine(c)) return;
        cur = c;
        steps = StepsOf(m, SlotOf(cur));
      }
      // The hash chain's last candidate f is c itself or newer (or both are
      // 0, where a chain runs out). A newer one is of another key: other
      // bytes than p's, too short to count (the last two history positions,
      // which may hold other bytes than they were chained with, lie above
      // the floor of every search: one that can find a match starts at least
      // three bytes before the block's end). So c is examined, and taken
      // only when it is f, which is looked up only then.
      if ((Load64(work + c + offset) & mask) == want) {
        const uint32_t len = MatchLength(work + c, here, cap);
        if (len > best && FloorHead(m, floor, h) == c) take(len, c);
      }
      return;
    }
    // Takes the stretch that starts at c when there is one (cur moves to its
    // end); true when that ends the walk.
    auto isStretch = [&](uint32_t c) {
      return c > floor + MinStretch && work[c] == z && m.runLinks[SlotOf(c)] != 0;
    };
    auto takeStretch = [&](uint32_t c) {
      const uint8_t* there = work + c;
      // The stretch c, c - 1, ..., c - k: each linked to the next, each a z,
      // and each examined by the walk (c - j >= floor; the floor itself, if
      // it is one, is the hash chain's last candidate as well). Its length
      // was counted when c was inserted; the links and bytes it rests on are
      // still those of that moment wherever the walk can reach.
      const uint32_t most = c - floor;
      const uint32_t counted = m.runLinks[SlotOf(c)];
      const uint32_t k = counted < most ? counted : most;
      // Candidate c - j starts a run of r0 + j bytes z (r0 counted up to
      // run + 1: beyond that only "longer than run" matters).
      const uint32_t r0 = RunLength(there, z, run + 1);
      bool stop = false;
      if (run == cap) {
        // Lengths r0 + j up to the cap: the first to reach it ends the walk.
        uint32_t first = r0 >= cap ? 0 : cap - r0;
        if (first <= k) {
          stop = take(cap, c - first);
        } else if (r0 + k > best) {
          stop = take(r0 + k, c - k);
        }
      } else if (r0 > run) {
        // Every candidate agrees for exactly run bytes: the newest counts.
        if (run > best) stop = take(run, c);
      } else {
        // Lengths r0 + j rise to run at j = run - r0, where the bytes after
        // the runs decide; after it every length is run again.
        uint32_t at = run - r0;
        if (at <= k) {
          // Both start with exactly run bytes z (run < cap here): the
          // comparison starts after them, and only for a candidate that
          // passes the test at the best length.
          const uint8_t* cand = work + c - at;
          if ((Load64(cand + offset) & mask) == want) {
            uint32_t len = run + MatchLength(cand + run, here + run, cap - run);
            if (len > best) stop = take(len, c - at);
          }
        } else if (r0 + k > best) {
          stop = take(r0 + k, c - k);
        }
      }
      cur = c - k;
      return stop;
    };
    // As the plain walk, two links per turn, with stretches taken whole, up
    // to the first candidate as long as the run.
    // (A search that only needs candidates longer than the run has all of
    // them below, without the walk.)
    while (best < run && cur > floor) {
      const uint64_t steps = StepsOf(m, SlotOf(cur)).near;
      const uint32_t c1 = uint32_t(steps & 0xFFFF);
      const uint32_t c2 = uint32_t(steps >> 16) & 0xFFFF;
      if (isStretch(c1)) {
        if (takeStretch(c1)) return;
        continue;
      }
      if (c1 <= floor) break;
      if (examine(c1)) return;
      if (best >= run) break;
      if (isStretch(c2)) {
        if (takeStretch(c2)) return;
        continue;
      }
      if (c2 <= floor) break;
      if (examine(c2)) return;
      cur = c2;
    }
    // A candidate longer than the run starts exactly run bytes z before the
    // end of a run of z at least run long, and the end is the byte after p's
    // run: the run ends chained under (z, that byte), newest first, whose
    // candidate the walk examines (in p's chain, above the floor). Where
    // nothing is as long as the run, the walk went to its end; and a run
    // that reaches the cap leaves nothing longer to find.
    if (best >= run && run < cap) {
      AddRunEnds(m, work, p);
      const uint8_t y = here[run];
      for (uint32_t e = m.runEndHeads[RunEndKey(z, y)]; e != NoPosition && e > floor + run;) {
        const uint32_t slot = SlotOf(e);
        const uint32_t next = m.runEndLinks[slot];
        const uint32_t q = e - run;
        // (The test at the best length first, as in the walk; it holds the
        // bytes of the run and the byte after it once the best is past them.)
        if (m.runEndLengths[slot] >= run && (Load64(work + q + offset) & mask) == want &&
            work[e] == y && work[e - 1] == z) {
          if (ChainOf(m, q) == h) {
            const uint32_t len = run + MatchLength(work + e, here + run, cap - run);
            // (One as long as the best cannot be newer: the walk met it
            // first, unless it is one of the two examined on their own.)
            if (len > best && take(len, q)) return;
          }
        }
        e = next;
      }
    }
    // And the walk's last candidate.
    examine(FloorHead(m, floor, h));
  };
  walk();

  // The last two history positions, where the hash's walk would meet them:
  // in p's hash chain (they are above the floor). Not all in p's key chain,
  // they are examined apart, against a best that may be older and as long.
  if (__builtin_expect(m.edgeHashes[0] == h || m.edgeHashes[1] == h, 0)) {
    for (uint32_t i = 0; i < 2; ++i) {
      const uint32_t x = BlockSize - 2 + i;
      if (m.edgeHashes[i] != h) continue;
      const uint32_t len = MatchLength(work + x, here, cap);
      if (len > best || (len == best && best > shortest && x > bestPos)) {
        best = len;
        bestPos = x;
      }
    }
  }
  return best;
}

// A guessed parse parses only stretches of the block, and inserts every
// position outside them: in a binary block the stretch before each run of
// one byte value long enough for its match to be skipped, on to the run's
// end; and the block's last stretch. (The guess starts from a fresh model:
// it sees no match into the history, so it cannot tell a skipped repeat of
// the block before.)
constexpr uint32_t GuessLead = 256;        // positions parsed before such a run
constexpr uint32_t GuessRunLength = 4000;  // runs at least this long

// The next stretch to parse from p on: [from, to).
void NextStretch(const uint8_t* work, uint32_t p, uint32_t end, uint32_t tail, bool binary,
                 uint32_t& from, uint32_t& to) {
  const uint32_t last = end - std::min(tail, end - BlockSize);
  from = last;
  to = end;
  if (!binary) return;
  uint32_t runStart = p;
  for (uint32_t q = p + 1; q < last; ++q) {
    if (work[q] != work[q - 1]) {
      runStart = q;
      continue;
    }
    if (q + 1 - runStart >= GuessRunLength) {
      uint32_t runEnd = q + 1;
      while (runEnd < end && work[runEnd] == work[q]) ++runEnd;
      from = std::max(p, runStart > BlockSize + GuessLead ? runStart - GuessLead : BlockSize);
      to = runEnd;
      return;
    }
  }
}

// Parses the block. Guess: only the stretches NextStretch gives, the last
// `tail` positions among them, inserting the other positions.
template <bool Binary, bool Guess = false>
void FindMatches(const uint8_t* work, uint16_t n, MatchModel& m, uint32_t tail = 0) {
  uint16_t* tokens = m.tokens;
  std::memset(tokens, 0, sizeof(uint16_t) * n);
  const uint32_t end = BlockSize + uint32_t(n);
  std::memset(m.floorHeads, 0, sizeof m.floorHeads);
  m.floorDone = 0;
  m.edgeHashes[0] = m.historyHashes[BlockSize - 2];
  m.edgeHashes[1] = m.historyHashes[BlockSize - 1];
  ScanRunEnds(m, work, end);
  HashPositions(m, work, n);
  uint32_t p = BlockSize;
  uint32_t parseFrom = BlockSize, parseTo = end;
  if (Guess) NextStretch(work, p, end, tail, Binary, parseFrom, parseTo);
  while (p + 3 <= end) {
    if (Guess) {
      if (p >= parseTo) NextStretch(work, p, end, tail, Binary, parseFrom, parseTo);
      if (p < parseFrom) {
        Insert(m, work, p++);
        continue;
      }
    }
    uint32_t c1 = 0;
    uint32_t l1 = Search(m, work, p, end, c1);
    if (l1 < 3) {
      ++p;
      continue;
    }
    tokens[p - BlockSize] = uint16_t(l1);
    tokens[p - BlockSize + 1] = uint16_t(p - c1);
    ++p;
    // Lazy step: a longer match at the next position wins (for binary
    // blocks also an equally long one whose source lies later).
    uint32_t c2 = 0;
    // Only a match that could be taken matters here: one at least as long
    // as the first (binary) or longer (text).
    uint32_t l2 = Search(m, work, p, end, c2, Binary ? l1 - 1 : l1);
    uint32_t remaining;
    if (l2 > l1 || (Binary && l2 == l1 && c1 < c2)) {
      tokens[p - BlockSize - 1] = 0;
      tokens[p - BlockSize] = uint16_t(l2);
      tokens[p - BlockSize + 1] = uint16_t(p - c2);
      remaining = l2 - 1;
    } else {
      remaining = l1 - 2;
    }
    ++p;
    if (Binary && remaining >= BinarySkipLength) {
      p += remaining;
    } else {
      // The chain steps of the next search's head, fetched while the
      // inserts run: that search's own insert reads them first.
      const uint32_t next = std::min(p + remaining, end) - BlockSize;
      __builtin_prefetch(m.chainSteps + 8 * size_t(SlotOf(m.hashHeads[m.positionHashes[next]])));
      for (; remaining != 0; --remaining) Insert(m, work, p++);
    }
  }
  AddRunEnds(m, work, end);
  m.runEndsFrom = end;
}

}  // namespace

void InitModel(MatchModel& model) {
  // Only what says which positions are in a chain starts afresh: every
  // chain empty, no position inserted, no run end chained. The steps, run
  // counts and run-end links of a slot are read only for a position that is
  // in a chain, and inserting it writes them first; so what a previous entry
  // left there is never read, and a small entry costs no clearing of them.
  std::memset(model.hashHeads, 0, sizeof model.hashHeads);
  std::fill(std::begin(model.blockHashes), std::end(model.blockHashes), NoPosition);
  std::fill(std::begin(model.historyHashes), std::end(model.historyHashes), NoPosition);
  std::fill(std::begin(model.runEndHeads), std::end(model.runEndHeads), NoPosition);
  // The history an entry starts with is one run of HistoryFill: no run
  // ends inside it.
  model.runEndsFrom = BlockSize;
}

void FindMatchesText(const uint8_t* work, uint16_t n, MatchModel& model) {
  FindMatches<false>(work, n, model);
}

void FindMatchesBinary(const uint8_t* work, uint16_t n, MatchModel& model) {
  FindMatches<true>(work, n, model);
}

void GuessParse(const uint8_t* work, uint16_t n, bool text, uint16_t tail, MatchModel& model) {
  if (text)
    FindMatches<false, true>(work, n, model, tail);
  else
    FindMatches<true, true>(work, n, model, tail);
}

void InsertedPositions(const MatchModel& model, uint16_t n, uint64_t* inserted) {
  std::fill(inserted, inserted + PositionSetWords, uint64_t(0));
  for (uint32_t i = 0; i < n; ++i)
    if (model.blockHashes[i] != NoPosition) inserted[i / 64] |= uint64_t(1) << (i % 64);
}

void InsertPositions(const uint8_t* work, uint16_t n, const uint64_t* inserted, MatchModel& model) {
  const uint32_t end = BlockSize + uint32_t(n);
  ScanRunEnds(model, work, end);
  HashPositions(model, work, n);
  for (uint32_t w = 0; w < (uint32_t(n) + 63) / 64; ++w) {
    for (uint64_t bits = inserted[w]; bits != 0; bits &= bits - 1)
      Insert(model, work, BlockSize + 64 * w + uint32_t(__builtin_ctzll(bits)));
  }
  AddRunEnds(model, work, end);
  model.runEndsFrom = end;
}

void SlideModel(MatchModel& model) {
  for (uint16_t& q : model.hashHeads) q = q >= BlockSize ? uint16_t(q - BlockSize) : 0;
  for (uint16_t& q : model.chainSteps) q = q >= BlockSize ? uint16_t(q - BlockSize) : 0;
  std::memcpy(model.historyHashes, model.blockHashes, sizeof model.historyHashes);
  std::fill(std::begin(model.blockHashes), std::end(model.blockHashes), NoPosition);
  auto slide = [](uint16_t& q) {
    q = q != NoPosition && q >= BlockSize ? uint16_t(q - BlockSize) : NoPosition;
  };
  for (uint16_t& q : model.runEndHeads) slide(q);
  for (uint16_t& q : model.runEndLinks) slide(q);
  model.runEndsFrom = model.runEndsFrom > BlockSize ? model.runEndsFrom - BlockSize : 0;
}

}  // namespace kelvo
