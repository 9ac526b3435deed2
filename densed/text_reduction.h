// Text reduction: CR LF text blocks are coded without their CRs and get
// them back after decoding.
#pragma once
#include <cstddef>
#include <cstdint>

namespace kelvo {

constexpr uint8_t CarriageReturn = 13;
constexpr uint8_t LineFeed = 10;

// True when the n bytes (n >= 1) can be reduced and restored exactly: the
// first byte is not LF, every LF follows a CR, every CR but one in the last
// position precedes an LF.
bool IsTextBlock(const uint8_t* block, size_t n);

// Whether a file whose first block is the n bytes is coded as text: the
// block holds an LF and is a text block.
bool IsTextFile(const uint8_t* firstBlock, size_t n);

// Removes every CR from the n bytes, fills the freed tail with spaces and
// returns the number of CRs removed.
size_t CompactText(uint8_t* block, size_t n);

// Number of LF bytes among the m bytes: the growth ExpandText will give.
size_t CountLineFeeds(const uint8_t* block, size_t m);

// Puts a CR in front of every LF of the m bytes, in place; the block needs
// room for m plus the number of LFs. Returns the number of LFs.
size_t ExpandText(uint8_t* block, size_t m);

// ExpandText from in to out (not overlapping in). Returns the expanded
// length; once that passes limit it stops early and returns more than limit.
// out needs room for limit + 32 bytes (or the full result, when smaller).
size_t ExpandTextTo(const uint8_t* in, size_t m, uint8_t* out, size_t limit);

// ExpandText when the number of LFs among the m bytes is already known.
size_t ExpandTextCounted(uint8_t* block, size_t m, size_t feeds);

}  // namespace kelvo
