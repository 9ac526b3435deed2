// Garbling: the password scrambling of entry data. Each block is XORed word
// by word with the key, the key rotated left by one bit after every word.
#pragma once
#include <cstddef>
#include <cstdint>

namespace kelvo {

// Scrambles or unscrambles n bytes in place (the operation is its own
// inverse). The key starts afresh on every call; an odd last byte is kept.
void GarbleBlock(uint8_t* buffer, size_t n, uint16_t key);

}  // namespace kelvo
