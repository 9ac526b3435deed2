// The kelvo library's statuses as the archiver's commands take them: a call
// that did not end Ok ends the run with the run error whose message and exit
// status the archiver has always given for that failure.
#pragma once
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

}  // namespace kelvo
