// CASCAD: one reaction event, from the projectile's entrance to the final state.
#pragma once

namespace velmo {

struct EventContext;

// How an event ended.
enum class EventStatus {
  rejected = 1,      // too many reflections, or no residual nucleus left: the event does not count
  done = 2,          // its final state is tallied
  storage_full = 3,  // its final state found the final-state table full: the task ends here
};

// The routine that runs one event (CASCAD, or a test's own).
using EventRoutine = EventStatus (*)(const EventContext&);

EventStatus CASCAD(const EventContext& ctx);

// Copies the top entry of the particle stack into the current particle.
void MEMPOP(const EventContext& ctx);

}  // namespace velmo
