// MEMIN pushes the secondary record on the cascade particle stack; MEMDEC saves the current
// alpha before a break-up and restores it when the collision is rejected.
#pragma once

namespace velmo {

struct CascadeContext;

// Pushes ctx.coll.SEC; a 21st entry stops the run.
void MEMIN(const CascadeContext& ctx);

// M = 2 restores the saved alpha into the current particle (stops the run when the slot does not
// hold an alpha); any other M saves the current particle into the slot.
void MEMDEC(const CascadeContext& ctx, int M);

}  // namespace velmo
