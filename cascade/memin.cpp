#include "cascade/memin.hpp"

#include "cascade/context.hpp"
#include "base/errors.hpp"

namespace velmo {
using namespace velmo::literals;

void MEMIN(const CascadeContext& ctx) {
  EventState& ev = ctx.ev;
  ++ev.NSTACK;
  if (ev.NSTACK <= MAXSTACK) {
    ev.stack(ev.NSTACK) = ctx.coll.SEC;
    return;
  }
  const Format& f = "(' SUBR MEMIN. ARRAYS LIMIT EXCEEDED. N=',I4)"_f;
  ctx.console().write(f, ev.NSTACK);
  ctx.iout().write(f, ev.NSTACK);
  throw RunStop("cascade particle stack full");
}

void MEMDEC(const CascadeContext& ctx, int M) {
  EventState& ev = ctx.ev;
  if (M != 2) {
    ev.saved_alpha = ev.cur;
    return;
  }
  if (ev.saved_alpha.type == 3) {
    ev.cur = ev.saved_alpha;
    ev.saved_alpha.type = 0;
    return;
  }
  const Format& f = "('ERROR IN MEMDEC    M1=',I3)"_f;
  ctx.console().write(f, ev.saved_alpha.type);
  ctx.out.unit(8).write(f, ev.saved_alpha.type);
  throw RunStop("no saved alpha to restore");
}

}  // namespace velmo
