// CASCAD: one reaction event, from the projectile's entrance to the final state.
#pragma once

namespace velmo {

struct RunContext;

// Returns the event code: 1 rejected (too many reflections), 2 done, 3 final-state table full.
int CASCAD(RunContext& ctx);

// Copies the top entry of the particle stack into the current particle.
void MEMPOP(RunContext& ctx);

}  // namespace velmo
