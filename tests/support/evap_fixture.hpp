// A task prepared for whole events as the driver prepares it (separation energies, zones, grids,
// residual masses, evaporation tables), seen as an EventContext.
#pragma once

#include "evap/evaporation.hpp"
#include "nucdata/separation_energies.hpp"
#include "support/cascade_fixture.hpp"

namespace velmo::testing {

struct EvapRun : CascadeRun {
  explicit EvapRun(std::ostream& console) : CascadeRun(console) {}

  EvapTables evap{};
  EvapCounters evapc{};
  BreakUp brk{};

  const EventContext event_ctx{cascade_ctx, evap, evapc, brk};
  operator const EventContext&() const { return event_ctx; }
};

struct EvapFixture : CascadeFixtureOf<EvapRun> {
  using CascadeFixtureOf::CascadeFixtureOf;

  void prepare() {
    prepare_separation_energies(ctx->params, ctx->nuc, ctx->iout(), ctx->fixed.model);
    zonset();
    residuals();
    EVAPREP(*ctx, ctx->evap);
  }
};

// A task prepared with the level-density divisor 8 and the pre-equilibrium parameter 0.125.
struct PreparedTask : EvapFixture {
  explicit PreparedTask(const TargetSetup& s) : EvapFixture(s) {
    ctx->params.ALDDIV = 8.0f;
    ctx->params.XPARAM = 0.125f;
    prepare();
  }
};

}  // namespace velmo::testing
