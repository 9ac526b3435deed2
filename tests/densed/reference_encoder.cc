// The encoder's steps transcribed one by one, for differential tests.
#include "reference_encoder.h"

#include <algorithm>
#include <cstring>

namespace kelvo::reference {
namespace {

// Codes a whole file on one thread by plain, direct steps, one block of up to 32752 bytes at a
// time. EncodeEntry puts each block in the upper half of a window whose lower half holds the block
// before it. Parse finds repeats through the hash chains and leaves lengths and distances in the
// model's tokens, which EncodeBlock turns into prefix codes or, failing that, a stored copy.
// Between blocks the upper half is copied down and Slide lowers the chain positions by the same
// amount; one without the other would make the links point at wrong bytes.
constexpr unsigned kBlock = 32752;

// The rotation makes the sum depend on byte order, and the length is added last. For the bytes 1,
// 2: 1 becomes 2, then 4 becomes 8, and adding the length gives 10.
uint16_t Check(const uint8_t* b, size_t n) {
  uint16_t s = 0;
  for (size_t i = 0; i < n; ++i) {
    s = uint16_t(s + b[i]);
    s = uint16_t((s << 1) | (s >> 15));
  }
  return uint16_t(s + n);
}

// Positions q and q - kBlock share a slot, so inserting q overwrites the link of the position one
// block back. Search must therefore not follow links from that far back.
uint16_t& LinkOf(Model& m, unsigned q) { return q >= kBlock ? m.prevLinks[q - kBlock] : m.prevLinks[q]; }

void Insert(const std::vector<uint8_t>& w, Model& m, unsigned p) {
  unsigned h = MatchHash(w[p], w[p + 1], w[p + 2]);
  unsigned c = m.hashHeads[h];
  m.hashHeads[h] = uint16_t(p);
  LinkOf(m, p) = uint16_t(c);
}

// Inserts p, then walks its chain from newest to oldest. A candidate is compared before its own
// distance is tested, so the last one may lie more than kBlock back: p = 32852 with candidate 0
// gives distance 32852. Position 0 always ends the walk. With no match of 3 or more the result is
// 2 and bestPos is left as it was.
unsigned Search(const std::vector<uint8_t>& w, Model& m, unsigned p, unsigned end, unsigned& bestPos) {
  Insert(w, m, p);
  unsigned best = 2;
  unsigned cur = p;
  for (;;) {
    unsigned c;
    if (cur >= kBlock) {
      c = m.prevLinks[cur - kBlock];
    } else if (int(cur) > int(p) - int(kBlock)) {
      c = m.prevLinks[cur];
    } else {
      break;
    }
    // Examine c.
    if (w[c + best - 1] == w[p + best - 1] && w[c + best] == w[p + best]) {
      unsigned len = 0;
      while (len < end - p && w[c + len] == w[p + len]) ++len;
      // Only a strictly longer match replaces the best, so among equal lengths the nearest one is
      // kept.
      if (len > best) {
        best = len;
        bestPos = c;
      }
    }
    cur = c;
  }
  return best;
}

// The plain bit stream with a 16-bit position and rebasing.
struct Stream {
  std::vector<uint8_t> buf = std::vector<uint8_t>(80000, 0);
  size_t base = 0;  // byte offset of the pointer
  uint16_t bitPos = 0;
  size_t rebased = 0;
  void Put(unsigned value, unsigned n) {
    size_t b = base + (bitPos >> 3);
    uint32_t v = uint32_t(value) << (bitPos & 7);
    buf[b] = uint8_t(buf[b] | (v & 0xFF));
    buf[b + 1] = uint8_t(v >> 8);
    buf[b + 2] = uint8_t(v >> 16);
    bitPos = uint16_t(bitPos + n);
  }
  // Keeps the 16-bit position from wrapping. At bitPos 16389, base and rebased both grow by 2048
  // and bitPos becomes 5, so the bytes in buf stay contiguous.
  void Rebase() {
    if (bitPos > 0x3FFF) {
      rebased += bitPos / 8;
      base += bitPos >> 3;
      bitPos &= 7;
    }
  }
  size_t Size() const { return rebased + bitPos / 8 + (bitPos % 8 != 0 ? 1 : 0); }
};

struct Table {
  std::vector<uint16_t> weight, length, code;
  unsigned count;
  explicit Table(unsigned n) : weight(n + 4, 0), length(n + 4, 0), code(n + 4, 0), count(n) {}
  // BuildCodes: false when a code is longer than 15 bits.
  bool Build() {
    std::vector<uint16_t> w(weight.begin(), weight.begin() + count);
    while (!w.empty() && w.back() == 0) w.pop_back();
    // With no weight at all, symbol 0 still gets a one-bit code, so the table is never empty.
    if (w.empty()) w.push_back(1);
    count = unsigned(w.size());
    std::vector<uint16_t> lengths = BuildLengths(w);
    std::fill(length.begin(), length.end(), 0);
    std::copy(lengths.begin(), lengths.end(), length.begin());
    int last;
    std::vector<Slot> sorted = AssignCodes(lengths, last);
    for (int k = 0; k <= last; ++k) code[sorted[k].symbol] = sorted[k].code;
    // The slots are sorted longest first, so the first one decides. Lengths above 15 cannot be
    // sent, since Runs uses 16 to 18 as repeat symbols.
    return last < 0 || sorted[0].length <= 15;
  }
};

struct Range {
  unsigned extra, base;
};
std::vector<Range> LengthRanges() {
  std::vector<Range> r;
  unsigned base = 3;
  const unsigned extra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2,
                            3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 6, 6};
  for (unsigned e : extra) {
    r.push_back({e, base});
    base += 1u << e;
  }
  r.push_back({15, 387});
  r.push_back({15, 0xFFFF});
  return r;
}
std::vector<Range> DistanceRanges() {
  std::vector<Range> r;
  unsigned base = 1;
  for (unsigned c = 0; c < 30; ++c) {
    unsigned e = c < 4 ? 0 : c / 2 - 1;
    r.push_back({e, base});
    base += 1u << e;
  }
  r.push_back({15, 32769});
  r.push_back({15, 0xFFFF});
  return r;
}
// The last range whose base is not above v; the search stops at code 30, so the final 0xFFFF entry
// is never chosen. Length 12 gives code 8 (base 11) with extra value 1.
unsigned FindCode(const std::vector<Range>& r, unsigned v) {
  unsigned c = 0;
  while (c + 1 <= 30 && r[c + 1].base <= v) ++c;
  return c;
}

const unsigned kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// Called twice per table with the same lengths: without a stream it counts the symbols, with one
// it writes them. Twenty zeros become 18 with extra value 9; six lengths of 5 become 5, then 16
// with extra value 2.
void Runs(const Table& t, Table& cl, Stream* out) {
  auto send = [&](unsigned s) {
    if (out == nullptr) {
      ++cl.weight[s];
    } else {
      out->Put(cl.code[s], cl.length[s]);
    }
  };
  unsigned i = 0;
  while (i < t.count) {
    unsigned v = t.length[i], run = 0;
    while (i < t.count && t.length[i] == v && run < (v != 0 ? 7u : 138u)) {
      ++run;
      ++i;
    }
    if (v == 0 && run <= 2) {
      for (unsigned k = 0; k < run; ++k) send(0);
    } else if (v == 0 && run <= 10) {
      send(17);
      if (out) out->Put(run - 3, 3);
    } else if (v == 0) {
      send(18);
      if (out) out->Put(run - 11, 7);
    } else if (run <= 3) {
      for (unsigned k = 0; k < run; ++k) send(v);
    } else {
      send(v);
      send(16);
      if (out) out->Put(run - 4, 2);
    }
  }
}

// EncodeBlock: the code bytes of one parsed block.
std::vector<uint8_t> EncodeBlock(const uint8_t* block, std::vector<uint16_t>& tokens, unsigned n) {
  std::vector<Range> lr = LengthRanges(), dr = DistanceRanges();
  Table lt(288), dt(32);
  unsigned matches = 0;
  for (unsigned i = 0; i < n;) {
    unsigned t = tokens[i];
    if (t < 3) {
      ++lt.weight[block[i]];
      ++i;
      continue;
    }
    ++matches;
    unsigned c = FindCode(lr, t), d = FindCode(dr, tokens[i + 1]);
    ++lt.weight[257 + c];
    ++dt.weight[d];
    // A match covers at least three positions, so its third token is free to carry both codes to
    // the writing pass.
    tokens[i + 2] = uint16_t(c | d << 8);
    i += t;
  }
  lt.weight[256] = 1;
  auto stored = [&]() {
    std::vector<uint8_t> v(n + 2, 0);
    std::memcpy(v.data() + 2, block, n);
    return v;
  };
  if (matches == 0) return stored();
  Stream s;
  if (n < 530) {
    s.Put(1, 2);
    for (Table* t : {&lt, &dt}) {
      // The ninth distance group falls in the table's four spare entries, which stay zero, so its
      // bit is 0.
      unsigned groups = t == &lt ? 72 : 9;
      for (unsigned g = 0; g < groups; ++g) {
        unsigned sum = 0;
        for (unsigned k = 0; k < 4; ++k) sum += t->weight[4 * g + k];
        if (sum > 0) {
          // Every symbol of a used group gets the same weight, so the one bit per group is enough
          // to rebuild the table without sending lengths.
          for (unsigned k = 0; k < 4; ++k) t->weight[4 * g + k] = 100;
        }
        s.Put(sum > 0 ? 1 : 0, 1);
      }
    }
    lt.weight[256] = 10;
    lt.Build();
    dt.Build();
  } else {
    s.Put(2, 2);
    bool distancesFit = dt.Build();
    bool lengthsFit = lt.Build();
    if (!distancesFit || !lengthsFit) return stored();
    Table cl(19);
    Runs(dt, cl, nullptr);
    Runs(lt, cl, nullptr);
    cl.Build();
    unsigned k = 19;
    while (k > 3 && cl.length[kOrder[k - 1]] == 0) --k;
    // Symbol 256 always has a weight, so the trimmed count is at least 257 and the difference
    // cannot go below zero.
    s.Put(lt.count - 257, 5);
    s.Put(dt.count, 5);
    s.Put(k - 4, 4);
    for (unsigned i = 0; i < k; ++i) s.Put(cl.length[kOrder[i]], 4);
    Runs(dt, cl, &s);
    Runs(lt, cl, &s);
  }
  for (unsigned i = 0; i < n;) {
    unsigned t = tokens[i];
    if (t < 3) {
      s.Put(lt.code[block[i]], lt.length[block[i]]);
      ++i;
    } else {
      unsigned c = tokens[i + 2] & 0xFF, d = tokens[i + 2] >> 8;
      s.Put(lt.code[257 + c], lt.length[257 + c]);
      if (lr[c].extra) s.Put(t - lr[c].base, lr[c].extra);
      s.Put(dt.code[d], dt.length[d]);
      if (dr[d].extra) s.Put(tokens[i + 1] - dr[d].base, dr[d].extra);
      i += t;
    }
    s.Rebase();
  }
  s.Put(lt.code[256], lt.length[256]);
  size_t size = s.Size();
  if (size > n) return stored();
  return std::vector<uint8_t>(s.buf.begin(), s.buf.begin() + size);
}

bool IsText(const uint8_t* b, size_t n) {
  if (b[0] == 10) return false;
  for (size_t i = 0; i < n; ++i) {
    if (b[i] == 10 && (i == 0 || b[i - 1] != 13)) return false;
    if (b[i] == 13 && i + 1 < n && b[i + 1] != 10) return false;
  }
  return true;
}

}  // namespace

// Each addition stays within the low byte and its carry is dropped, so the result is below 16384.
// Bytes 1, 2, 3 give 16, 18, 72, then 75.
uint16_t MatchHash(uint8_t b0, uint8_t b1, uint8_t b2) {
  unsigned t = b0 * 16u;
  t = t - (t % 256) + ((t % 256 + b1) % 256);
  t = t * 4;
  t = t - (t % 256) + ((t % 256 + b2) % 256);
  return uint16_t(t);
}

// After a match at p, one more search at p + 1 may replace it, and no third is tried. Both
// searches insert their positions, so a match of 5 at 40000 leaves 40002 to 40004 to insert.
// Inserts near the block end read up to two bytes past it, so the window needs that room.
void Parse(const std::vector<uint8_t>& w, unsigned n, Model& m, bool binary) {
  // EncodeBlock takes any token of 3 or more as a match, so tokens of the previous block must not
  // remain.
  std::fill(m.tokens.begin(), m.tokens.end(), 0);
  unsigned end = kBlock + n;
  unsigned p = kBlock;
  while (p + 3 <= end) {
    unsigned c1 = 0, c2 = 0;
    unsigned l1 = Search(w, m, p, end, c1);
    if (l1 < 3) {
      ++p;
      continue;
    }
    m.tokens[p - kBlock] = uint16_t(l1);
    m.tokens[p - kBlock + 1] = uint16_t(p - c1);
    ++p;
    unsigned l2 = Search(w, m, p, end, c2);
    unsigned remaining;
    // In binary blocks an equally long second match also wins when its source is later, which
    // means its distance is no longer than the first one's.
    if (l2 > l1 || (binary && l2 == l1 && c1 < c2)) {
      m.tokens[p - kBlock - 1] = 0;
      m.tokens[p - kBlock] = uint16_t(l2);
      m.tokens[p - kBlock + 1] = uint16_t(p - c2);
      remaining = l2 - 1;
    } else {
      remaining = l1 - 2;
    }
    ++p;
    if (binary && remaining >= 4096) {
      // Skipped positions never enter the chains, so later searches cannot start a match there. A
      // kept first match of 4098 is skipped this way; one of 4097 is still inserted.
      p += remaining;
    } else {
      while (remaining-- > 0) Insert(w, m, p++);
    }
  }
}

// Position 40000 becomes 7248, and anything in the lower half becomes 0, where Search stops. Slots
// need no moving because LinkOf already shares them between halves.
void Slide(Model& m) {
  for (auto& q : m.hashHeads) q = q >= kBlock ? uint16_t(q - kBlock) : 0;
  for (auto& q : m.prevLinks) q = q >= kBlock ? uint16_t(q - kBlock) : 0;
}

// Merges the two lightest elements until one is left, adding a bit to every leaf in each merge.
// Ties go to the earlier element, so list order affects the lengths. Weights 1, 1, 2 give lengths
// 2, 2, 1; a single used symbol gets length 1.
std::vector<uint16_t> BuildLengths(std::vector<uint16_t> weights) {
  // The working list as a vector of elements; each element a weight and the
  // list of its leaves, in list order. The merged element replaces m2.
  struct Element {
    unsigned weight;
    std::vector<unsigned> leaves;
  };
  std::vector<Element> list;
  for (unsigned i = 0; i < weights.size(); ++i) {
    if (weights[i] != 0) list.push_back({weights[i], {i}});
  }
  std::vector<uint16_t> lengths(weights.size(), 0);
  if (list.size() == 1) lengths[list[0].leaves[0]] = 1;
  while (list.size() > 1) {
    int m1 = -1, m2 = -1;
    for (int e = 0; e < int(list.size()); ++e) {
      unsigned w = list[e].weight;
      bool belowM2 = m2 < 0 || w < list[m2].weight;
      bool belowM1 = m1 < 0 || w < list[m1].weight;
      if (belowM2) {
        if (belowM1) {
          m2 = m1;
          m1 = e;
        } else {
          m2 = e;
        }
      }
    }
    list[m2].weight += list[m1].weight;
    for (unsigned leaf : list[m1].leaves) list[m2].leaves.push_back(leaf);
    for (unsigned leaf : list[m2].leaves) ++lengths[leaf];
    list.erase(list.begin() + m1);
  }
  return lengths;
}

// Moves unused symbols to the end and sorts the rest by falling length; last is -1 if none is
// used. The sort is not stable, and codes follow its order, so changing its swaps or pivot can
// change the codes of equally long symbols.
std::vector<Slot> AssignCodes(const std::vector<uint16_t>& lengths, int& last) {
  std::vector<Slot> s;
  for (unsigned i = 0; i < lengths.size(); ++i) s.push_back({0, lengths[i], int16_t(i)});
  int i = 0;
  last = int(s.size()) - 1;
  while (i <= last) {
    if (s[i].length == 0) {
      std::swap(s[i], s[last]);
      --last;
    } else {
      ++i;
    }
  }
  std::vector<std::pair<int, int>> stack;
  if (last >= 0) stack.push_back({0, last});
  while (!stack.empty()) {
    auto [L, R] = stack.back();
    stack.pop_back();
    while (L < R) {
      int a = L, b = R;
      unsigned p = s[(L + R) / 2].length;
      do {
        while (s[a].length > p) ++a;
        while (s[b].length < p) --b;
        if (a <= b) {
          std::swap(s[a], s[b]);
          ++a;
          --b;
        }
      } while (a <= b);
      if (b - L < R - a) {
        if (a < R) stack.push_back({a, R});
        R = b;
      } else {
        if (L < b) stack.push_back({L, b});
        L = a;
      }
    }
  }
  uint16_t acc = 0, step = 0;
  for (int k = 0; k <= last; ++k) {
    // The step of the previous slot is added before the new one is set. Lengths 2, 2, 1 give acc
    // 0, 0x4000, 0x8000, hence codes 00, 01, 1, which are then bit-reversed because Put sends the
    // lowest bit first.
    acc = uint16_t(acc + step);
    unsigned len = s[k].length;
    if (len != (k == 0 ? 0u : s[k - 1].length)) step = len <= 16 ? uint16_t(1u << (16 - len)) : 0;
    unsigned top = len <= 16 ? acc >> (16 - len) : 0;
    unsigned rev = 0;
    for (unsigned bit = 0; bit < len && len <= 16; ++bit) {
      if (top & (1u << bit)) rev |= 1u << (len - 1 - bit);
    }
    s[k].code = uint16_t(rev);
  }
  return s;
}

std::vector<uint8_t> EncodeEntry(const std::vector<uint8_t>& file, uint16_t& check, bool& isText) {
  std::vector<uint8_t> out;
  std::vector<uint8_t> w(65504 + 2, 0);
  Model m;
  check = 0x4038;
  isText = false;
  if (file.empty()) return out;
  std::fill(w.begin(), w.begin() + kBlock, 7);
  size_t pos = 0;
  size_t size = file.size();
  size_t done = 0;
  bool first = true;
  while (done < size) {
    size_t n = std::min<size_t>(kBlock, size - pos);
    std::memcpy(w.data() + kBlock, file.data() + pos, n);
    pos += n;
    check = uint16_t(check + Check(w.data() + kBlock, n));
    if (first) {
      // IsText also accepts data with no line ends at all, so a line feed is required too. The
      // first block decides for the whole entry; later blocks can only drop back to binary.
      isText = std::memchr(w.data() + kBlock, 10, n) != nullptr && IsText(w.data() + kBlock, n);
      first = false;
    }
    uint8_t* b = w.data() + kBlock;
    bool text = isText && IsText(b, n);
    // Reduction drops every CR, and a final one has no LF after it to mark its place, so such a
    // block is coded as binary.
    if (text && done + n == size) text = b[n - 1] != 13;
    if (text && n == kBlock && b[n - 1] == 13) {
      // The CR goes back to the source so that it meets its LF in the next block. Check depends on
      // every byte's position and the length, so the block's sum is taken out and computed again
      // for 32751 bytes.
      check = uint16_t(check - Check(b, n));
      --pos;
      --n;
      check = uint16_t(check + Check(b, n));
      b[n] = ' ';
    }
    done += n;
    if (text) {
      size_t k = 0;
      for (size_t i = 0; i < n; ++i) {
        if (b[i] != 13) b[k++] = b[i];
      }
      // The whole upper half becomes the next block's history, so the freed tail is part of what
      // later matches can refer to.
      for (size_t i = k; i < n; ++i) b[i] = ' ';
      n = k;
    }
    Parse(w, unsigned(n), m, !text);
    std::vector<uint8_t> code = EncodeBlock(b, m.tokens, unsigned(n));
    // Even a stored block is at most 32754 bytes, which leaves the top bit free for the text mark.
    unsigned word = unsigned(code.size()) | (text ? 0x8000u : 0);
    out.push_back(uint8_t(word));
    out.push_back(uint8_t(word >> 8));
    out.insert(out.end(), code.begin(), code.end());
    if (done < size) {
      std::memcpy(w.data(), w.data() + kBlock, kBlock);
      Slide(m);
    }
  }
  return out;
}

}  // namespace kelvo::reference
