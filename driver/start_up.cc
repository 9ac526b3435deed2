// Start-up of the archiver: breaks, the start time, the processor check of
// the editions built for the 80286, and the run's encoder and decoder with
// their buffers.
#include <cstdint>

#include "densed/densed.h"
#include "driver/driver.h"
#include "editions/edition.h"
#include "platform/dos.h"
#include "platform/run_error.h"
#include "select/elapsed.h"
#include "select/run_state.h"

namespace kelvo {

namespace {

// The codec's buffers must start on a paragraph (16-byte) boundary.
void CheckParagraphs(const uint8_t* buffer) {
  if (reinterpret_cast<uintptr_t>(buffer) % 16 != 0) RunError(RunErrorCode::PointerUnnormalized);
}

}  // namespace

void StartUp() {
  dos::InstallBreakHandlers();
  StartTime = ClockMs();
  if (TheEdition.processorCheck && !dos::ProcessorIs286OrLater()) RunError(RunErrorCode::ProcessorTooOld);
  TheEncoder = new DensedEncoder;
  CheckParagraphs(TheEncoder->WorkBuffer());
  CheckParagraphs(TheEncoder->CodeBuffer());
  TheDecoder = new DensedDecoder;
  CheckParagraphs(TheDecoder->WorkBuffer());
  CheckParagraphs(TheDecoder->CodeBuffer());
}

void ReleaseBuffers() {
  delete TheEncoder;
  delete TheDecoder;
  TheEncoder = nullptr;
  TheDecoder = nullptr;
}

}  // namespace kelvo
