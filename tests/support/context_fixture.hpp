// A run context for one target and projectile, with the console and main output captured and the
// compound nucleus' separation energies set by hand, ready for the zone model.
#pragma once

#include <memory>
#include <sstream>

#include "execution/context.hpp"
#include "nucleus/zonset.hpp"

namespace velmo::testing {

struct TargetSetup {
  int iproj = 1;
  float zt = 26, at = 56, t0 = 14;
  float ralpha = 0, ppick = 0;
  int kzalf = 100;  // no alpha clusters, no pick-up
  int kzonesc = 1;
  float qn = 11.2f, qp = 10.2f, qd = 20.0f, qt = 18.0f, qh = 19.0f, qa = 7.0f;  // QBON(1,1,K)
  PhysicsModel model;
};

struct ContextFixture {
  std::ostringstream console_text, ful_text;
  std::unique_ptr<RunContext> ctx = std::make_unique<RunContext>(console_text);

  explicit ContextFixture(const TargetSetup& s = {}) {
    RunParams& p = ctx->params;
    p.IPROJ = s.iproj;
    p.ZT = s.zt;
    p.AT = s.at;
    p.T0 = s.t0;
    p.RALPHA = p.RALPHA0 = s.ralpha;
    p.PPICK = s.ppick;
    p.KZALF = s.kzalf;
    p.KZONESC = s.kzonesc;
    p.IREAC = 1;
    ctx->fixed.model = s.model;
    const float q[6] = {s.qn, s.qp, s.qd, s.qt, s.qh, s.qa};
    for (int k = 1; k <= 6; ++k) ctx->nuc.QBON(1, 1, k) = q[k - 1];
    ctx->out.unit(8).attach(&ful_text);
  }

  // The zones and, as a task sets them after the zones, the grids of the emission tallies.
  void zonset() {
    ZONSET(*ctx, ctx->params.KZONESC);
    set_emission_grids(ctx->params, ctx->zone, ctx->nuc, ctx->tally);
  }
};

}  // namespace velmo::testing
