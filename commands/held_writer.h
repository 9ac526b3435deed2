// The library's writer of the run's new archive, held by the run's context
// (RunContext::newArchiveWriter) so that the end of the run settles it: the
// exit handler puts the new archive in place at a normal end (the Quit
// answer included) and abandons it after a break or an error, leaving the
// old archive as it was and no new copy.
#pragma once
#include "driver/new_archive_writer.h"
#include "driver/run_context.h"
#include "kelvo/writer.hpp"

namespace kelvo {

class HeldWriter final : public NewArchiveWriter {
 public:
  explicit HeldWriter(RunContext& run) : run_(run) {}
  api::Writer& writer() { return writer_; }
  // Commits at code 0, with the line that says where a new archive that
  // could not take the old one's place was kept, or a line for each volume
  // of an older set that went with the commit; abandons otherwise.
  NewArchiveFate Settle(uint16_t code) override;

 private:
  RunContext& run_;
  api::Writer writer_;
};

// The writer the run's context holds now, made for it (replacing any other).
api::Writer& HoldNewWriter(RunContext& run);

}  // namespace kelvo
