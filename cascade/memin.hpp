// MEMIN pushes the secondary record on the cascade particle stack; MEMDEC saves the current
// alpha before a break-up and restores it when the collision is rejected.
#pragma once

namespace velmo {

struct RunContext;

// Pushes ctx.coll.SEC; a 21st entry stops the run.
void MEMIN(RunContext& ctx);

// M = 2 restores the saved alpha into the current particle (stops the run when the slot does not
// hold an alpha); any other M saves the current particle into the slot.
void MEMDEC(RunContext& ctx, int M);

}  // namespace velmo
