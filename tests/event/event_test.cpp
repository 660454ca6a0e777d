// Whole events of a prepared task, from the cascade through the evaporation to the final state.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "cascade/chopar.hpp"
#include "event/cascad.hpp"
#include "nucdata/mass_table.hpp"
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

// p + C-12 in the improved model: every residual of the cascade is light, and every one that is
// excited past a threshold breaks up.  Each break-up conserves charge, mass number, energy
// (measured masses, the excitation of the residual) and momentum, and the tallies see it as the
// particles evaporated and the final nucleus (the heaviest fragment).
TEST(FermiBreakUp, EveryEventOfAWholeRunConservesChargeMassEnergyAndMomentum) {
  const MassTable& masses = experimental_mass_table();
  for (const float t0 : {30.0f, 150.0f}) {
    TargetSetup s;
    s.zt = 6;
    s.at = 12;
    s.t0 = t0;
    s.iproj = 2;
    s.model = PhysicsModel::improved_model();
    PreparedTask t(s);
    EvapRun& ctx = *t.ctx;
    const FermiTables& fermi = ctx.evap.fermi;
    const int zc = 7, ac = 13;
    int interacting = 0, breakups = 0, rejected = 0;
    for (int i = 0; i < 20000; ++i) {
      ctx.brk = BreakUp{};
      if (CASCAD(ctx) == EventStatus::rejected) {
        ++rejected;
        continue;
      }
      const EventState& ev = ctx.ev;
      if (ev.INTER == 0) continue;
      ++interacting;
      const int z = zc - ev.cascade_protons();
      const int a = ac - ev.cascade_neutrons() - ev.cascade_protons();
      const int evaporated[7] = {0, ev.NEVN, ev.NEVP, ev.NEVD, ev.NEVT, ev.NEVH, ev.NEVA};
      const BreakUp& b = ctx.brk;
      if (b.n == 0) {
        // No break-up: the nucleus stayed below every threshold, or it has no measured mass.
        if (fermi.covers(z, a)) {
          for (int j = 1; j <= 6; ++j) ASSERT_EQ(evaporated[j], 0) << i;
        }
        continue;
      }
      ++breakups;
      ASSERT_EQ(b.Z, z) << i;
      ASSERT_EQ(b.A, a) << i;
      int zsum = 0, asum = 0, heaviest = 0, counted[7] = {};
      double energy = 0, p[3] = {0, 0, 0};
      for (int k = 0; k < b.n; ++k) {
        const FermiFragment& f = fermi.fragments[static_cast<std::size_t>(b.frag[k])];
        const FermiFragment& h = fermi.fragments[static_cast<std::size_t>(b.frag[heaviest])];
        if (f.A > h.A || (f.A == h.A && f.Z > h.Z)) heaviest = k;
        zsum += f.Z;
        asum += f.A;
        const double p2 = b.p[k][0] * b.p[k][0] + b.p[k][1] * b.p[k][1] + b.p[k][2] * b.p[k][2];
        energy += f.excess + p2 / (2.0 * f.mass);
        for (int c = 0; c < 3; ++c) p[c] += b.p[k][c];
      }
      ASSERT_EQ(zsum, z) << i;
      ASSERT_EQ(asum, a) << i;
      const int parent = find_nuclide(masses, z, a);
      ASSERT_NE(parent, 0) << i;
      ASSERT_NEAR(energy, masses.MTEXC(parent) + b.exc, 1e-5) << i;
      ASSERT_LT(std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]), 1e-6) << i;
      // The tallies: the lighter fragments are the evaporated particles, the heaviest the final
      // nucleus, which recoils with its momentum.
      for (int k = 0; k < b.n; ++k) {
        if (k == heaviest) continue;
        const FermiFragment& f = fermi.fragments[static_cast<std::size_t>(b.frag[k])];
        const int j = f.A == 1 ? 2 - (f.Z == 0) : f.A == 2 ? 3 : f.A == 3 ? 4 + f.Z - 1 : 6;
        ASSERT_LE(f.A, 4) << i;
        ++counted[j];
      }
      for (int j = 1; j <= 6; ++j) ASSERT_EQ(evaporated[j], counted[j]) << i << " channel " << j;
      const FermiFragment& h = fermi.fragments[static_cast<std::size_t>(b.frag[heaviest])];
      ASSERT_EQ(zc - (ev.IREMZ - 1), h.Z) << i;
      ASSERT_EQ(ac - (ev.IREMN - 1) - (ev.IREMZ - 1), h.A) << i;
      ASSERT_NEAR(ev.VEZ * h.mass, b.p[heaviest][2], 1e-3 + 1e-5 * std::fabs(b.p[heaviest][2]))
          << i;
    }
    EXPECT_GT(breakups, interacting / 2) << "T0 = " << t0;
    // An event whose nucleon is turned back at the boundaries more than 100 times does not count
    // (the run counts it as rejected); that stays rare.
    EXPECT_LT(rejected, 20000 / 1000) << "T0 = " << t0;
  }
}

// The improved model's escape levels: p + C-12, compound nucleus N-13.  Its zones keep N-13's
// separation energies (a proton: 1.944 MeV); once a proton has left, the next particle leaves
// C-12: a proton 15.957 MeV, a neutron 18.721 MeV, an alpha 7.367 MeV (measured masses), and the
// cut-offs follow.  Without the component the zones' levels stay.
TEST(ImprovedCascade, EscapeLevelsAreThoseOfTheNucleusLeft) {
  for (const bool levels_on : {false, true}) {
    TargetSetup s;
    s.iproj = 2;
    s.zt = 6;
    s.at = 12;
    s.t0 = 100;
    const unsigned part = static_cast<unsigned>(ModelPart::escape_levels);
    s.model = PhysicsModel::improved_model(levels_on ? DEFAULT_MODEL_PARTS | part
                                                     : DEFAULT_MODEL_PARTS & ~part);
    PreparedTask t(s);
    const CascadeContext& ctx = *t.ctx;
    const ZoneModel& z = ctx.zone;
    const int out = z.NZONE + 1;
    EXPECT_NEAR(surface_level(ctx, 2), -1.944, 0.01);
    t.ctx->ev.NCASP = 1;
    const double levels[4] = {0, -18.721, -15.957, -7.367};
    for (int type = 1; type <= 3; ++type) {
      if (!levels_on) {
        EXPECT_EQ(surface_level(ctx, type), z.TF(type, out));
        EXPECT_EQ(escape_cutoff(ctx, type), z.BONCUT(type));
        continue;
      }
      EXPECT_NEAR(surface_level(ctx, type), levels[type], 0.01) << type;
      EXPECT_NEAR(escape_cutoff(ctx, type) - z.BONCUT(type), z.TF(type, out) - levels[type], 0.01);
    }
  }
}

// The improved model's cascade leaves the nucleus below its ground state only where the recoil of
// its holes is not paid: each escape pays the separation energy of the nucleus it leaves (not the
// compound nucleus's), and each turn at a zone boundary the recoil of the nucleus less what is in
// flight.  Measured share of the interacting events left below the ground state (5,000 events of
// a run), without / with those two components: p + Fe-56 at 100 MeV 2.2 % / 0.03 %, p + C-12 at
// 400 MeV 29 % / 5 %, alpha + Al-27 at 100 MeV 5.4 % / 0.12 % (the first two mostly the levels,
// the last the recoil); alpha + C-12 and alpha + Be-9 at 100 MeV 16 % and 26 % without, 3.7 % and
// 11 % when the turns counted the particles in flight as part of the body, 0.8 % and 3.6 % with
// the body as it is (this test's events, without the exciton stage: 4.4 % and 11 %, then 1.1 %
// and 3.8 %).
// Without the exciton stage, which would start such a nucleus at zero, an event left below stays
// there.
TEST(ImprovedCascade, EscapesPayWhatTheyTakeFromTheNucleusTheyLeave) {
  struct Case {
    int iproj;
    float zt, at, t0;
    int events;
    double limit;  // share of interacting events below the ground state, far from both values
  };
  const unsigned parts = (DEFAULT_MODEL_PARTS & ~static_cast<unsigned>(ModelPart::exciton)) |
                         static_cast<unsigned>(ModelPart::escape_levels) |
                         static_cast<unsigned>(ModelPart::well_recoil);
  for (const Case& c : {Case{2, 26, 56, 100, 10000, 0.008}, Case{2, 6, 12, 400, 5000, 0.15},
                        Case{3, 13, 27, 100, 5000, 0.02}, Case{3, 6, 12, 100, 5000, 0.02},
                        Case{3, 4, 9, 100, 5000, 0.065}}) {
    TargetSetup s;
    s.iproj = c.iproj;
    s.zt = c.zt;
    s.at = c.at;
    s.t0 = c.t0;
    s.model = PhysicsModel::improved_model(parts);
    PreparedTask t(s);
    EvapRun& ctx = *t.ctx;
    int interacting = 0, below = 0;
    for (int i = 0; i < c.events; ++i) {
      ctx.brk = BreakUp{};
      if (CASCAD(ctx) == EventStatus::rejected || ctx.ev.INTER == 0) continue;
      ++interacting;
      if (ctx.ev.EXC < 0.0f) ++below;
    }
    ASSERT_GT(interacting, c.events / 10);
    EXPECT_LT(below, c.limit * interacting) << c.zt << " " << c.at << " " << c.t0;
    std::printf("%g + %g at %g MeV: %d of %d interacting events below the ground state\n", c.zt,
                c.at, c.t0, below, interacting);
  }
}

}  // namespace
}  // namespace velmo
