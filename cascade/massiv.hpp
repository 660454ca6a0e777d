// MASSIV: the final-state table MASOUT and the selected-reaction counters.
#pragma once

#include <array>

#include "base/tally.hpp"

namespace velmo {

struct CascadeContext;
struct FinalState;

// What makes a final state: its numbers of emitted particles.
using FinalStateKey = std::array<Count, 12>;
FinalStateKey final_state_key(const FinalState& row);

// Two rows describe the same final state (the same numbers of emitted particles).
bool same_final_state(const FinalState& a, const FinalState& b);

// Adds the event to MASOUT and the selected-reaction counters.  Returns true when the event
// needs a new row and all 990 rows are in use (the event code 3: the task's event loop ends);
// in the parallel mode the table grows instead.
bool MASSIV(const CascadeContext& ctx);

}  // namespace velmo
