/*
 * Keeps the cascade particle stack and a one-slot alpha save; stack overflow and a restore with no
 * saved alpha both stop the run through stop_run.
 */
#include "cascade/memin.hpp"

#include "base/errors.hpp"
#include "base/stop.hpp"
#include "cascade/context.hpp"

namespace velmo {
using namespace velmo::literals;

void MEMIN(const CascadeContext& ctx) {
  EventState& ev = ctx.ev;
  // NSTACK rises before the check, so the failing push reports 21.
  ++ev.NSTACK;
  if (ev.NSTACK <= MAXSTACK) {
    ev.stack(ev.NSTACK) = ctx.coll.SEC;
    return;
  }
  stop_run(ctx.console(), ctx.iout(), "cascade particle stack full",
           "(' SUBR MEMIN. ARRAYS LIMIT EXCEEDED. N=',I4)"_f, ev.NSTACK);
}

void MEMDEC(const CascadeContext& ctx, int M) {
  EventState& ev = ctx.ev;
  if (M != 2) {
    ev.saved_alpha = ev.cur;
    return;
  }
  if (ev.saved_alpha.type == 3) {
    ev.cur = ev.saved_alpha;
    // Clearing the type makes a second restore without a new save stop the run.
    ev.saved_alpha.type = 0;
    return;
  }
  stop_run(ctx.console(), ctx.iout(), "no saved alpha to restore",
           "('ERROR IN MEMDEC    M1=',I3)"_f, ev.saved_alpha.type);
}

}  // namespace velmo
