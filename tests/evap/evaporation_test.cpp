#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "cascade/cascad.hpp"
#include "evap/evaporation.hpp"
#include "run/driver.hpp"
#include "support/context_fixture.hpp"

namespace velmo {
namespace {

using velmo::testing::ContextFixture;
using velmo::testing::TargetSetup;

// A task prepared as the driver does it: separation energies, zone model, evaporation tables.
struct Task : ContextFixture {
  explicit Task(const TargetSetup& s) : ContextFixture(s) {
    ctx->params.ALDDIV = 8.0f;
    ctx->params.XPARAM = 0.125f;
    prepare_task(*ctx);
  }
};

TargetSetup fe56(float t0) {
  TargetSetup s;
  s.t0 = t0;
  return s;
}

TEST(Evaporation, WidthTableIsTheSumOfItsTerms) {
  Task t(fe56(14));
  const EvapTables& ev = t.ctx->evap;
  EXPECT_EQ(ev.K, static_cast<int>(2 * (14 + t.ctx->zone.BPROJ) + 1));
  for (int j : {1, 2, 6})
    for (int k : {1, 2, 3, 17, ev.K}) {
      double sum = 0;
      for (int i = 1; i <= k - 1; ++i)
        sum += static_cast<double>(t.ctx->nuc.SIGINV(i, j)) * ev.RHOLEV(5 * (k - 1) - 5 * (i - 1), j);
      EXPECT_EQ(ev.WIDTH(k, j), sum) << "k=" << k << " j=" << j;
    }
  EXPECT_EQ(ev.WIDTH(1, 1), 0.0);  // less than one full bin: closed
  // The constant-temperature part joins the Fermi-gas part near 2 MeV.
  double a = ev.ALEV(1);
  EXPECT_NEAR(ev.RHOLEV(19, 1) / ev.RHOLEV(20, 1), std::exp((1.85 - 2.0) / std::sqrt(2.0 / a)), 1e-12);
}

TEST(Evaporation, EmissionEnergiesAreBinCentresBelow150MeV) {
  Task t(fe56(200));
  for (float U : {0.7f, 3.3f, 20.0f, 149.9f, 180.0f, 320.0f})
    for (int n = 0; n < 200; ++n)
      for (int j = 1; j <= 6; ++j) {
        float e = EVSAMP(*t.ctx, j, U);
        float bins = e / 0.5f + 0.5f;
        ASSERT_EQ(bins, std::floor(bins)) << e;
        ASSERT_LE(e, std::min(U, 149.75f)) << U;
        ASSERT_GE(e, 0.25f);
      }
  EXPECT_EQ(EVSAMP(*t.ctx, 1, 0.4f), 0.0f);   // first bin: no width, nothing to sample
  EXPECT_EQ(EVSAMP(*t.ctx, 1, -0.3f), 0.0f);  // bin 0
}

// Whole events: nothing is created or lost, and the nucleus never ends below its ground state.
void check_events(const TargetSetup& s, int events) {
  Task t(s);
  RunContext& ctx = *t.ctx;
  const int zc = static_cast<int>(s.zt) + (s.iproj == 2 ? 1 : s.iproj == 3 ? 2 : 0);
  const int ac = static_cast<int>(s.at) + (s.iproj == 3 ? 4 : 1);
  int interacting = 0;
  for (int i = 0; i < events; ++i) {
    ASSERT_NE(CASCAD(ctx), 1);
    const EventState& ev = ctx.ev;
    if (ev.INTER == 0) continue;
    ++interacting;
    const int evaporated = ev.NEVN + ev.NEVP + ev.NEVD + ev.NEVT + ev.NEVH + ev.NEVA;
    if (evaporated > 0) {
      ASSERT_GE(ev.EXC, 0.0f);  // the chain never ends below the ground state
    }
    int z_out = ev.NCASP + 2 * ev.NCASA + ev.NEVP + ev.NEVD + ev.NEVT + 2 * ev.NEVH + 2 * ev.NEVA;
    int n_out = ev.NCASN + 2 * ev.NCASA + ev.NEVN + ev.NEVD + 2 * ev.NEVT + ev.NEVH + 2 * ev.NEVA;
    // The final nucleus is IREMZ - 1 protons and IREMN - 1 neutrons below the compound one.
    ASSERT_EQ(ev.IREMZ - 1, z_out);
    ASSERT_EQ(ev.IREMN - 1, n_out);
    ASSERT_LE(z_out, zc);
    ASSERT_LE(z_out + n_out, ac);
  }
  EXPECT_GT(interacting, events / 20);
}

TEST(Evaporation, ChainsFromAGivenExcitation) {
  TargetSetup s;
  s.zt = 13;
  s.at = 27;
  s.t0 = 100;
  Task t(s);
  RunContext& ctx = *t.ctx;
  float smin = 1e9f;
  for (int j = 1; j <= 6; ++j) smin = std::min(smin, ctx.nuc.QBON(1, 1, j));
  for (int i = 0; i < 3000; ++i) {
    const float exc0 = 0.02f * static_cast<float>(i);
    ctx.ev = EventState{};
    ctx.ev.EXC = exc0;
    ctx.ev.AMRES = ctx.driver.AMASS(0, 0);
    EVAPAR(ctx);
    const EventState& ev = ctx.ev;
    ASSERT_GE(ev.EXC, 0.0f);
    const int a_out = ev.NEVN + ev.NEVP + 2 * ev.NEVD + 3 * (ev.NEVT + ev.NEVH) + 4 * ev.NEVA;
    ASSERT_EQ(ev.IREMN - 1 + ev.IREMZ - 1, a_out);
    ASSERT_FLOAT_EQ(ev.AMFIN + ev.NEVN * 939.5731f + ev.NEVP * 938.2796f + ev.NEVD * 1863.0f +
                        (ev.NEVT + ev.NEVH) * 2794.5f + ev.NEVA * 3726.0f,
                    ev.AMRES);
    // Below the lowest separation energy plus one full bin nothing can leave.
    if (exc0 < smin + 0.5f) {
      ASSERT_EQ(a_out, 0) << exc0;
    }
  }
}

TEST(Evaporation, WholeEventsConserveChargeAndMass) {
  TargetSetup light;
  light.zt = 13;
  light.at = 27;
  light.t0 = 62;
  light.iproj = 2;
  light.qn = light.qp = 0;  // replaced by the nuclear data below
  check_events(light, 3000);
  TargetSetup heavy;
  heavy.zt = 82;
  heavy.at = 208;
  heavy.t0 = 200;
  heavy.iproj = 2;
  check_events(heavy, 1000);
  TargetSetup alpha;
  alpha.zt = 13;
  alpha.at = 27;
  alpha.t0 = 100;
  alpha.iproj = 3;
  check_events(alpha, 2000);
}

}  // namespace
}  // namespace velmo
