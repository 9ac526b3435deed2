// Start-up of the archiver: breaks, the start time, the processor check of
// the editions built for the 80286, the two start-up buffers and the code
// caches of the compressor.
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

// The buffers must start on a paragraph (16-byte) boundary.
uint8_t* AllocParagraphs(size_t size) {
  uint8_t* buffer = dos::AllocAligned(size);
  if (reinterpret_cast<uintptr_t>(buffer) % 16 != 0) RunError(197);
  return buffer;
}

}  // namespace

void StartUp() {
  dos::InstallBreakHandlers();
  StartTime = ClockMs();
  if (TheEdition.processorCheck && !dos::ProcessorIs286OrLater()) RunError(188);
  WorkBuffer = AllocParagraphs(WorkBufferRoom);
  CodeBuffer = AllocParagraphs(CodeBufferRoom);
  BuildCodeCaches();
}

void ReleaseBuffers() {
  if (WorkBuffer != nullptr) dos::FreeAligned(WorkBuffer);
  if (CodeBuffer != nullptr) dos::FreeAligned(CodeBuffer);
  WorkBuffer = nullptr;
  CodeBuffer = nullptr;
}

}  // namespace kelvo
