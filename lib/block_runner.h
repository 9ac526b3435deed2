// Runs the tasks of the block by block coding or decoding of one large
// entry on a pool of their own, which nothing else waits on.
#pragma once
#include <functional>
#include <utility>

#include "densed/parallel_encoder.h"
#include "lib/work_pool.h"

namespace kelvo {

class BlockRunner final : public DensedTaskRunner {
 public:
  explicit BlockRunner(WorkPool& pool) : pool_(pool) {}
  void Run(std::function<void()> task) override {
    pool_.Submit([task = std::move(task)](int) { task(); });
  }

 private:
  WorkPool& pool_;
};

}  // namespace kelvo
