// The kelvo library's statuses as the archiver's commands take them: a call
// that did not end Ok ends the run with the run error whose message and exit
// status the archiver has always given for that failure; and an entry's
// outcome as the verdict of its line shows it.
#pragma once
#include "archive/entry_observer.h"
#include "kelvo/reader.hpp"
#include "kelvo/types.hpp"
#include "platform/run_error.h"

namespace kelvo {

// The run error of a failed call's status: the archive's own failures by
// their messages, a break (Canceled) and a lack of memory as the host layer
// raises them. Never asked for Ok, Stopped or End.
RunErrorCode RunErrorCodeOf(api::Status status);
// Ends the run unless `status` is Ok: Stopped (a question answered with
// Quit inside the call) by the Quit answer, anything else with its run
// error.
void Require(api::Status status);
// Ends the run as a test or restore of one entry ends it: a failed call by
// its status (Require), a Densed block whose code-length code matches no
// symbol with the run error of that damage, before the entry's verdict.
void Require(const api::EntryResult& result);
// The outcome an entry's line shows for the library's: a scrambled entry
// that could not be restored (Garbled) shows as damaged or garbled, as a
// damaged one does.
EntryOutcome OutcomeShown(api::Outcome outcome);

}  // namespace kelvo
