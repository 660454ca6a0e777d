/*
 * Sets the four collision counters of the task back to zero.
 */
#include "cascade/collision.hpp"

#include "run/context.hpp"

namespace velmo {

void zero_collision_counters(RunContext& ctx) {
  CollisionState& cs = ctx.coll;
  cs.NPDTST = 0;
  cs.NPDOVL = 0;
  cs.PAULI = 0;
  cs.LIMIT = 0;
}

}  // namespace velmo
