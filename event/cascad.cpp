#include "event/cascad.hpp"

#include "cascade/chopar.hpp"
#include "cascade/colkin.hpp"
#include "cascade/displacements.hpp"
#include "cascade/inipar.hpp"
#include "cascade/massiv.hpp"
#include "cascade/treat.hpp"
#include "evap/evaporation.hpp"
#include "evap/preequilibrium.hpp"

namespace velmo {

void MEMPOP(const EventContext& ctx) {
  EventState& ev = ctx.ev;
  ev.cur = ev.stack(ev.NSTACK);
  --ev.NSTACK;
}

EventStatus CASCAD(const EventContext& ctx) {
  EventState& ev = ctx.ev;
  ev = EventState{};
  start_precompound_log(ctx.tally);
  INIPAR(ctx);
  for (;;) {
    const FlightResult flight = CHOPAR(ctx);
    if (flight.reject) {
      take_back_precompound(ctx);
      return EventStatus::rejected;
    }
    Next next = flight.status;
    if (next == Next::cascade_ends) break;
    if (next == Next::collision) {
      next = COLKIN(ctx);
      if (next == Next::cascade_ends) break;
      if (next == Next::flies_on || next == Next::interacted) continue;
    }
    // The current particle is gone: the next one comes from the stack.
    if (ev.NSTACK == 0) break;
    MEMPOP(ctx);
  }
  if (ev.INTER == 0) {
    ++ctx.casc.NTRANS;
    return EventStatus::done;
  }
  if (!residual_left(ctx)) {
    // Its particles were tallied as they left: the event is not one of the task's.
    take_back_precompound(ctx);
    ++ctx.casc.NNORES;
    return EventStatus::rejected;
  }
  TREAT1(ctx);
  if (ctx.fixed.model.uses(ModelPart::exciton)) PREEQ(ctx);
  if (!BREAKUP(ctx)) EVAPAR(ctx);
  TREAT2(ctx);
  count_displacements(ctx);
  return MASSIV(ctx) ? EventStatus::storage_full : EventStatus::done;
}

}  // namespace velmo
