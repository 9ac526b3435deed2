// The archive layer's results and outcomes as the library's statuses, and
// the guard every call of the interface runs in: what ends a run inside the
// engine (a break, running out of memory) becomes a status there.
#pragma once
#include <exception>
#include <new>

#include "archive/archive_result.h"
#include "archive/entry_observer.h"
#include "kelvo/types.hpp"
#include "platform/run_error.h"

namespace kelvo::api::impl {

Status StatusOf(ArchiveResult result);
// The outcome of an entry that is scrambled (`garbled`) or not.
Outcome OutcomeOf(EntryOutcome outcome, bool garbled);
// The status of a run's end raised inside a call.
Status StatusOf(const RunErrorSignal& signal);

// Runs `call`, which gives a Status, and turns whatever escapes it into one:
// a run's end raised by the host layer, an allocation that failed, and an
// exception thrown by the program's observer (Stopped).
template <typename Call>
Status Guarded(Call&& call) noexcept {
  try {
    return call();
  } catch (const RunErrorSignal& signal) {
    return StatusOf(signal);
  } catch (const std::bad_alloc&) {
    return Status::OutOfMemory;
  } catch (...) {
    return Status::Stopped;
  }
}

}  // namespace kelvo::api::impl
