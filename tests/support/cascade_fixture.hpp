// A target ready for the routines of an event's cascade: the task's data of the nucleus fixture and
// a worker's state (random stream, event state, tallies, all zeroed), seen as a CascadeContext.
#pragma once

#include "base/counters.hpp"
#include "base/particles.hpp"
#include "base/random.hpp"
#include "cascade/coalescence.hpp"
#include "cascade/collision.hpp"
#include "cascade/context.hpp"
#include "cascade/emission_tallies.hpp"
#include "cascade/event_state.hpp"
#include "cascade/residual.hpp"
#include "support/target_fixture.hpp"

namespace velmo::testing {

struct CascadeRun : NucleusRun {
  explicit CascadeRun(std::ostream& console) : NucleusRun(console) {}

  CoalescenceTable coalescence{};
  RunCounters counters{};
  Rng rng{};
  DriverState driver{};
  EventState ev{};
  CascadeCounters casc{};
  CollisionState coll{};
  ResidualTables res{};
  EmissionTallies tally{};

  const CascadeContext cascade_ctx{params, fixed, nuc,  zone, coalescence, counters, rng,
                                   driver, ev,    casc, coll, res,         tally,    out};
  operator const CascadeContext&() const { return cascade_ctx; }
};

template <class Run>
struct CascadeFixtureOf : TargetFixture<Run> {
  using TargetFixture<Run>::TargetFixture;
  using TargetFixture<Run>::ctx;

  // The zones and, as a task sets them after the zones, the surface coalescence's table and the
  // grids of the emission tallies.
  void zonset() {
    ZONSET(*ctx, ctx->params.KZONESC);
    prepare_coalescence(ctx->zone, ctx->coalescence);
    set_emission_grids(ctx->params, ctx->zone, ctx->nuc, ctx->tally);
  }
  // The masses of the residuals after i neutrons and j protons left the compound nucleus, and the
  // recoil bins, as a task sets them.
  void residuals() {
    const float ac = ctx->params.AT + static_cast<float>(mass_number_s(ctx->params.IPROJ));
    for (int j = 0; j <= 20; ++j)
      for (int i = 0; i <= 20; ++i)
        ctx->driver.AMASS(i, j) =
            (ac - static_cast<float>(i) - static_cast<float>(j)) * constants::AMU;
    set_recoil_grid(ctx->params, ctx->res);
  }
};

using CascadeFixture = CascadeFixtureOf<CascadeRun>;

}  // namespace velmo::testing
