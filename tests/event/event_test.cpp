// Whole events of a prepared task, from the cascade through the evaporation to the final state.
#include <gtest/gtest.h>

#include "event/cascad.hpp"
#include "support/evap_fixture.hpp"

namespace velmo {
namespace {

using velmo::testing::EvapRun;
using velmo::testing::PreparedTask;
using velmo::testing::TargetSetup;

// Whole events: no nucleon is created or lost, and the nucleus never ends below its ground state.
void check_events(const TargetSetup& s, int events) {
  PreparedTask t(s);
  EvapRun& ctx = *t.ctx;
  const int zc = static_cast<int>(s.zt) + (s.iproj == 2 ? 1 : s.iproj == 3 ? 2 : 0);
  const int ac = static_cast<int>(s.at) + (s.iproj == 3 ? 4 : 1);
  int interacting = 0;
  for (int i = 0; i < events; ++i) {
    ASSERT_NE(CASCAD(ctx), EventStatus::rejected);
    const EventState& ev = ctx.ev;
    if (ev.INTER == 0) continue;
    ++interacting;
    const int evaporated = ev.NEVN + ev.NEVP + ev.NEVD + ev.NEVT + ev.NEVH + ev.NEVA;
    if (evaporated > 0) {
      ASSERT_GE(ev.EXC, 0.0f);  // the chain never ends below the ground state
    }
    // Nucleon number: the final nucleus' mass, lowered by the mass of each emitted particle, stays
    // within the emitted particles' mass excesses (below 9 MeV each) of its mass number's worth.
    const int a_final = ac - (ev.IREMN - 1) - (ev.IREMZ - 1);
    const double excess = ev.AMFIN - a_final * 931.5016;
    ASSERT_LE(excess, 0.1) << i;
    ASSERT_GE(excess, -9.0 * evaporated - 0.1) << i;
    ASSERT_LE(ev.IREMZ - 1, zc);
    ASSERT_GE(a_final, 0);
  }
  EXPECT_GT(interacting, events / 20);
}

TEST(Evaporation, WholeEventsConserveNucleonNumber) {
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
