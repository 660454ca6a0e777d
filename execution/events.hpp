// The event loop of a task in the serial run (the parallel mode's is in execution/batches.hpp).
#pragma once

#include "event/cascad.hpp"
#include "execution/context.hpp"

namespace velmo {

// Zeroes every tally and counter of the task that events add to (before the events of a task;
// the parallel mode zeroes a batch's own with zero_tallies).
void reset_tallies(RunContext& ctx);

// The event loop of one task: KHIST events, or fewer when the final-state table fills.  SIGINT or
// SIGTERM ends it between two events (Interrupted).
void run_events(RunContext& ctx, EventRoutine event);

// After the events of a task, on the rank that writes: settles the task's normalisation (a choice
// that carries over to later tasks; the other ranks settle it with the same function), computes
// its cross-sections once, then writes its summary.
void summarise_task(RunContext& ctx);

}  // namespace velmo
