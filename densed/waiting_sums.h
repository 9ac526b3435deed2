// The sums of decoded blocks taken a few blocks at a time, side by side
// (quicker than one after the other where the wide sum is at hand): a block
// written waits in its buffer for the next few, and its sum enters the
// check value later. Used by the one-thread and the block-parallel decoder
// alike, so that both add the same sums in the same groups.
#pragma once

#include <cstddef>
#include <cstdint>

#include "densed/rotate_sum_wide.h"

namespace kelvo {

// However decoding ends, the sums of the waiting blocks enter the check
// value; a WaitingSums must end before the buffers of its blocks are
// written over, and the owner sums the waiting blocks (SumWaiting) before
// it moves on without taking a block (an empty block).
class WaitingSums {
 public:
  explicit WaitingSums(uint16_t& check) : check_(check) {}
  WaitingSums(const WaitingSums&) = delete;
  WaitingSums& operator=(const WaitingSums&) = delete;
  ~WaitingSums() { SumWaiting(); }

  // The BlockCheck of the m bytes at block to be added now: 0 when the
  // block waits (its check is added to the check value later).
  uint16_t Take(const uint8_t* block, size_t m) {
    block_[count_] = block;
    size_[count_] = m;
    if (++count_ < SideBySideMost) return 0;
    --count_;
    uint16_t sums[SideBySideMost] = {};
    RotateSumSideBySide(SideBySideMost, sums, block_, size_);
    for (int i = 0; i < count_; ++i) check_ = uint16_t(check_ + sums[i] + size_[i]);
    count_ = 0;
    return uint16_t(sums[SideBySideMost - 1] + m);
  }

  // Adds the sums of the blocks waiting now to the check value.
  void SumWaiting() {
    if (count_ == 0) return;
    uint16_t sums[SideBySideMost] = {};
    RotateSumSideBySide(count_, sums, block_, size_);
    for (int i = 0; i < count_; ++i) check_ = uint16_t(check_ + sums[i] + size_[i]);
    count_ = 0;
  }

 private:
  uint16_t& check_;
  const uint8_t* block_[SideBySideMost] = {};
  size_t size_[SideBySideMost] = {};
  int count_ = 0;
};

}  // namespace kelvo
