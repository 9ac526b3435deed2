// The sort that orders code slots by length before canonical codes are
// given. Among equal lengths the order it leaves decides which symbol gets
// which code, so encoder and decoder must both leave exactly its order.
#pragma once
#include <cstdint>

namespace kelvo {

// Sorts key[0..lastSlot], longest first, exactly as the format's quicksort
// (middle pivot, explicit stack of ranges) would. A key holds a length in
// its high half and a slot index below 512 in its low half; only the
// lengths are compared.
void SortKeysByLength(uint32_t* key, int lastSlot);

}  // namespace kelvo
