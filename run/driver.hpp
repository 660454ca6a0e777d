// The run driver: deck, output files, the task loop and the event loop.
#pragma once

#include <filesystem>
#include <ostream>

#include "run/context.hpp"

namespace velmo {

// Event statuses of the event routine.
inline constexpr int EVENT_REJECTED = 1, EVENT_DONE = 2, EVENT_STORAGE_FULL = 3;

// The routine that runs one event and returns its status.
using EventRoutine = int (*)(RunContext&);

// Runs the deck velmo.dat of `dir`, writing the output files there and the console text to
// `console`.  Returns the exit status: 0 at the normal end, 1 after a stop of the run.
int run_velmo(const std::filesystem::path& dir, std::ostream& console);

// The task loop over a context whose header has been read; the event routine is a parameter so
// that the loop can be exercised on its own.
void run_tasks(RunContext& ctx, EventRoutine event);

// The preparation of a task once its group is read: separation energies, zeroed tallies, the zone
// model, the residual rest masses and the evaporation tables.
void prepare_task(RunContext& ctx);

// The event loop of one task; returns the number of events done (KHIST, shortened by status 3).
void run_events(RunContext& ctx, EventRoutine event);

}  // namespace velmo
