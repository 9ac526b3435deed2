// Start-up of the archiver: breaks, the start time, the processor check of
// the editions built for the 80286, and the run's encoder and decoder with
// their buffers.
#include "driver/driver.h"
#include "editions/edition.h"
#include "platform/dos.h"
#include "platform/run_error.h"
#include "select/elapsed.h"

namespace kelvo {

void StartUp(RunContext& run) {
  dos::InstallBreakHandlers();
  run.startTime = ClockMs();
  if (TheEdition.processorCheck && !dos::ProcessorIs286OrLater())
    RunError(RunErrorCode::ProcessorTooOld);
  run.workThreads = dos::WorkThreads();
  run.codecs.Make();
  // The codec's buffers must start on a paragraph (16-byte) boundary.
  if (!run.codecs.OnParagraphs()) RunError(RunErrorCode::PointerUnnormalized);
}

}  // namespace kelvo
