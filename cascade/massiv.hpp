// MASSIV: the final-state table MASOUT and the selected-reaction counters.
#pragma once

namespace velmo {

struct RunContext;

// Adds the event to MASOUT and the selected-reaction counters.  Returns true when the event
// needs a new row and all 990 rows are in use (the event code 3: the task's event loop ends).
bool MASSIV(RunContext& ctx);

}  // namespace velmo
