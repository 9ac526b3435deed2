// Text reduction of CR LF blocks.
#include "densed/text_reduction.h"

#include <cstring>

namespace kelvo {

bool IsTextFile(const uint8_t* firstBlock, size_t n) {
  return n > 0 && std::memchr(firstBlock, LineFeed, n) != nullptr && IsTextBlock(firstBlock, n);
}

bool IsTextBlock(const uint8_t* block, size_t n) {
  if (n == 0 || block[0] == LineFeed) return false;
  // Only CR and LF need a look; memchr-free scanning keeps it one pass.
  for (size_t i = 0; i < n; ++i) {
    uint8_t b = block[i];
    if (b > CarriageReturn || (b != LineFeed && b != CarriageReturn)) continue;
    if (b == LineFeed) {
      if (block[i - 1] != CarriageReturn) return false;  // i >= 1 here
    } else if (i + 1 < n && block[i + 1] != LineFeed) {
      return false;
    }
  }
  return true;
}

size_t CompactText(uint8_t* block, size_t n) {
  uint8_t* end = block + n;
  uint8_t* cr = static_cast<uint8_t*>(std::memchr(block, CarriageReturn, n));
  if (cr == nullptr) return 0;
  uint8_t* out = cr;
  const uint8_t* in = cr + 1;
  while (in < end) {
    const uint8_t* next =
        static_cast<const uint8_t*>(std::memchr(in, CarriageReturn, size_t(end - in)));
    const uint8_t* stop = next != nullptr ? next : end;
    size_t run = size_t(stop - in);
    std::memmove(out, in, run);
    out += run;
    in = stop + 1;
  }
  size_t removed = size_t(end - out);
  std::memset(out, ' ', removed);
  return removed;
}

namespace {

constexpr uint64_t Ones = 0x0101010101010101ull;
constexpr uint64_t LineFeeds = Ones * LineFeed;

// One bit (the top bit of the byte) for every byte of w that is an LF.
inline uint64_t LineFeedBits(uint64_t w) {
  uint64_t x = w ^ LineFeeds;  // LF bytes become 0
  uint64_t low7 = Ones * 0x7F;
  return ~(((x & low7) + low7) | x) & (Ones * 0x80);
}

}  // namespace

size_t CountLineFeeds(const uint8_t* block, size_t m) {
  size_t count = 0;
  size_t i = 0;
  for (; i + 8 <= m; i += 8) {
    uint64_t w;
    std::memcpy(&w, block + i, 8);
    count += size_t(((LineFeedBits(w) >> 7) * Ones) >> 56);  // one per LF byte
  }
  for (; i < m; ++i) count += block[i] == LineFeed;
  return count;
}

size_t ExpandText(uint8_t* block, size_t m) {
  return ExpandTextCounted(block, m, CountLineFeeds(block, m));
}

size_t ExpandTextCounted(uint8_t* block, size_t m, size_t feeds) {
  // Walk backward, writing each byte `feeds still to come` places higher;
  // the write position never falls below the read position, so words
  // without an LF move eight bytes at a time.
  uint8_t* in = block + m;
  uint8_t* out = block + m + feeds;
  while (out != in && in - block >= 8) {
    uint64_t w;
    std::memcpy(&w, in - 8, 8);
    if (LineFeedBits(w) == 0) {
      in -= 8;
      out -= 8;
      std::memcpy(out, &w, 8);
      continue;
    }
    for (int k = 0; k < 8; ++k) {
      uint8_t b = *--in;
      *--out = b;
      if (b == LineFeed) *--out = CarriageReturn;
    }
  }
  while (out != in) {
    uint8_t b = *--in;
    *--out = b;
    if (b == LineFeed) *--out = CarriageReturn;
  }
  return feeds;
}

size_t ExpandTextTo(const uint8_t* in, size_t m, uint8_t* out, size_t limit) {
  // Words without an LF are stored whole. In the others every byte is
  // written without a branch: a CR at the output, the byte itself one place
  // further when it is an LF (else over that CR).
  uint8_t* o = out;
  uint8_t* const stop = out + limit;
  size_t i = 0;
  for (; i + 8 <= m; i += 8) {
    if (o > stop) return size_t(o - out);  // grows past the limit: give up
    uint64_t w;
    std::memcpy(&w, in + i, 8);
    if (LineFeedBits(w) == 0) {
      std::memcpy(o, &w, 8);
      o += 8;
      continue;
    }
    for (size_t k = 0; k < 8; ++k) {
      uint8_t b = in[i + k];
      size_t feed = b == LineFeed;
      o[0] = CarriageReturn;
      o[feed] = b;
      o += 1 + feed;
    }
  }
  for (; i < m; ++i) {
    uint8_t b = in[i];
    size_t feed = b == LineFeed;
    o[0] = CarriageReturn;
    o[feed] = b;
    o += 1 + feed;
  }
  return size_t(o - out);
}

}  // namespace kelvo
