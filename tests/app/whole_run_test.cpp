// Checks over whole runs of small fixed decks: reproducibility, conservation of charge and mass
// number in every event, the energy balance of the cascade stage, and the agreement of the
// multiplicity and production tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/deck.hpp"
#include "app/driver.hpp"
#include "evap/preequilibrium.hpp"
#include "event/cascad.hpp"
#include "support/context_fixture.hpp"
#include "support/temp_dir.hpp"

namespace velmo {
namespace {

using velmo::testing::TempDir;

const char* kFiles[] = {".sho", ".nnn", ".ppp", ".aaa", ".ful", ".mlt", ".lib", ".alp"};

const std::string kDeck =
    "whole\n"
    "p + Fe-56, n + Fe-56 style run with every table\n"
    "3 1 0 1 11 11\n"
    "2 0 0\n"
    "1 1 -1\n"
    "N  15.0  30.0  45.0  60.0  75.0  90.0 120.0 150.0 165.0\n"
    "    1.0   5.0   5.0  10.0  10.0  20.0  20.0  40.0  40.0 100.0\n"
    "P  15.0  30.0  45.0  60.0  75.0  90.0 120.0 150.0 165.0\n"
    "    1.0   5.0   5.0  10.0  10.0  20.0  20.0  40.0  40.0 100.0\n"
    "0.05 8.0 0.2 4 1\n"
    "400\n"
    "2 26.0 56.0\n"
    "20.0\n"
    "62.0\n";

TEST(WholeRun, TheSameDeckGivesTheSameFiles) {
  TempDir a, b;
  a.write("velmo.dat", kDeck);
  b.write("velmo.dat", kDeck);
  std::ostringstream ca, cb;
  ASSERT_EQ(run_velmo(a.path(), ca), 0);
  ASSERT_EQ(run_velmo(b.path(), cb), 0);
  EXPECT_EQ(ca.str(), cb.str());
  for (const char* ext : kFiles) {
    std::string name = std::string("whole   ") + ext;
    EXPECT_EQ(a.read(name), b.read(name)) << name;
  }
  EXPECT_EQ(a.read("d2sdedo.7r"), b.read("d2sdedo.7r"));
  EXPECT_FALSE(a.read("whole   .ful").empty());
}

// The numbers of a line after its label.
std::vector<double> numbers_after(const std::string& text, const std::string& label) {
  std::size_t p = text.find(label);
  std::vector<double> v;
  if (p == std::string::npos) return v;
  std::istringstream in(text.substr(p + label.size(), text.find('\n', p) - p - label.size()));
  double x;
  while (in >> x) v.push_back(x);
  return v;
}

TEST(WholeRun, MultiplicitiesAgreeWithTheProductionTable) {
  TempDir dir;
  dir.write("velmo.dat", kDeck);
  std::ostringstream console;
  ASSERT_EQ(run_velmo(dir.path(), console), 0);
  const std::string mlt = dir.read("whole   .mlt");
  const std::string sho = dir.read("whole   .sho");
  // The first task's multiplicity line and its table.
  std::size_t head = mlt.find("A(PRE) A(SUM without D-M)\n");
  ASSERT_NE(head, std::string::npos) << mlt;
  std::istringstream line(mlt.substr(head + 26, mlt.find('\n', head + 26) - head - 26));
  std::vector<double> m;
  for (double x; line >> x;) m.push_back(x);
  ASSERT_EQ(m.size(), 11u);
  EXPECT_NEAR(m[2], m[0] + m[1], 0.0015);  // T(SUM) = N(SUM) + P(SUM)
  EXPECT_NEAR(m[0], m[3] + m[6], 0.0015);  // N(SUM) = N(PRE) + N(EQU)
  std::vector<double> cs = numbers_after(sho, "20.00 PROTON  ");
  ASSERT_GE(cs.size(), 1u) << sho;
  const double csnon = cs[0];
  std::vector<double> pn = numbers_after(sho, " NEUTRON PRODUCTION");
  std::vector<double> pp = numbers_after(sho, "  PROTON PRODUCTION");
  ASSERT_EQ(pn.size(), 4u);
  ASSERT_EQ(pp.size(), 4u);
  EXPECT_NEAR(pn[0] / csnon, m[0], 0.002);
  EXPECT_NEAR(pp[0] / csnon, m[1], 0.002);
}

// A task prepared as the driver does it, and its events run one by one.
struct Events : velmo::testing::ContextFixture {
  explicit Events(const velmo::testing::TargetSetup& s) : ContextFixture(s) {
    ctx->params.ALDDIV = 8.0f;
    ctx->params.XPARAM = 0.125f;
    ctx->params.RALPHA = ctx->params.RALPHA0 = 0.05f;
    ctx->params.PPICK = 0.2f;
    ctx->params.KZALF = 4;
    prepare_task(*ctx);
  }
};

struct Reaction {
  int iproj;
  float zt, at, t0;
};

velmo::testing::TargetSetup setup(const Reaction& r, const PhysicsModel& model = {}) {
  velmo::testing::TargetSetup s;
  s.model = model;
  s.iproj = r.iproj;
  s.zt = r.zt;
  s.at = r.at;
  s.t0 = r.t0;
  return s;
}

// The charge and the mass number summed over the final nuclei the residual library recorded.
std::pair<double, double> library_sums(const RunContext& ctx) {
  double z_lib = 0, a_lib = 0;
  for (int z = 1; z <= 100; ++z)
    for (int a = 1; a <= 250; ++a) {
      z_lib += static_cast<double>(ctx.res.YRES(z, a)) * z;
      a_lib += static_cast<double>(ctx.res.YRES(z, a)) * a;
    }
  return {z_lib, a_lib};
}

TEST(WholeRun, EveryEventConservesChargeAndMassNumber) {
  // Counted over all events: what the final nucleus lacks against the compound nucleus is what
  // the cascade and the evaporation emitted, clusters included; the final nuclides are those the
  // residual library records.
  // Both models (the improved one with every component, the gamma emission included): the
  // improved one holds back charged particles at the surface and emits photons.
  const Reaction reactions[] = {
      {1, 26, 56, 14}, {2, 82, 208, 200}, {3, 13, 27, 100}, {2, 26, 56, 30}};
  for (const bool improved : {false, true})
    for (const Reaction& r : reactions) {
      SCOPED_TRACE(improved ? "improved model" : "specified model");
      Events e(setup(r, improved ? PhysicsModel::improved_model(ALL_MODEL_PARTS) : PhysicsModel{}));
      RunContext& ctx = *e.ctx;
      ctx.params.ILIB = 1;
      const int zc = static_cast<int>(r.zt) + (r.iproj == 1 ? 0 : r.iproj == 2 ? 1 : 2);
      const int ac = static_cast<int>(r.at) + (r.iproj == 3 ? 4 : 1);
      double z_final = 0, a_final = 0;
      int interacting = 0, negative = 0;
      float lowest = 0;
      // What the zone model's outside level credits against what the bookkeeping charges: a
      // particle of type t leaving is charged its separation energy from the nucleus it leaves,
      // QBON of that step of the chain, but the well only took -TF(t, outside) from it; the
      // projectile is credited BPROJ, but the well gave it -TF(IPROJ, outside).  Either excess is
      // energy the excitation loses.  A particle may leave at any of the first steps.
      const ZoneModel& zm = ctx.zone;
      const int out = zm.NZONE + 1;
      auto excess = [](double charged, double given) { return std::max(0.0, charged - given); };
      auto worst = [&](int k, int t) {
        double w = 0;
        for (int n1 = 1; n1 <= 6; ++n1)
          for (int n2 = 1; n2 <= 6; ++n2)
            w = std::max(w, excess(ctx.nuc.QBON(n1, n2, k), -zm.TF(t, out)));
        return w;
      };
      const double leaving[4] = {0, worst(1, 1), worst(2, 2), worst(6, 3)};
      const double entering = excess(-zm.TF(r.iproj, out), zm.BPROJ);
      const double p0 = std::sqrt((2.0 * zm.AMPROJ + r.t0) * r.t0);
      for (int i = 0; i < 1500; ++i) {
        Count before = 0;
        for (const Count y : ctx.res.YRES.v) before += y;
        ASSERT_NE(CASCAD(ctx), EventStatus::storage_full);
        const EventState& ev = ctx.ev;
        if (ev.INTER == 0) continue;
        ++interacting;
        const int z_out = ev.NCASP + 2 * ev.NCASA + ev.NCASD + ev.NCAST + 2 * ev.NCASH + ev.NEVP +
                          ev.NEVD + ev.NEVT + 2 * ev.NEVH + 2 * ev.NEVA;
        const int a_out = ev.NCASN + ev.NCASP + 4 * ev.NCASA + 2 * ev.NCASD +
                          3 * (ev.NCAST + ev.NCASH) + ev.NEVN + ev.NEVP + 2 * ev.NEVD +
                          3 * (ev.NEVT + ev.NEVH) + 4 * ev.NEVA;
        z_final += zc - z_out;
        a_final += ac - a_out;
        Count after = 0;
        for (const Count y : ctx.res.YRES.v) after += y;
        ASSERT_EQ(after, before + 1) << "every interacting event adds its final nucleus";
        if (ev.EXC < 0) {
          ++negative;
          lowest = std::min(lowest, ev.EXC);
          // Left below its ground state by the cascade: nothing evaporates from it.
          ASSERT_EQ(ev.NEVN + ev.NEVP + ev.NEVD + ev.NEVT + ev.NEVH + ev.NEVA, 0);
        }
        // The excitation is the energy the cascade left in the nucleus less the recoil energy of
        // the momentum it left there.  Refraction and reflection at the zone boundaries turn a
        // particle without changing its kinetic energy, so the momentum the nuclear well takes up
        // is not paid for by the particle: its recoil energy |P|^2/(2 AMRES) comes out of the
        // excitation.  An alpha (869 MeV/c at 100 MeV) turned back by the well leaves a recoil of
        // tens of MeV; that is where the alpha-induced events far below the ground state come from.
        // Beyond that recoil, the excitation falls short only by the separation energies that the
        // bookkeeping charges beyond what the well gave (above), and by at most 0.5 MeV of the
        // cluster kinematics (a mass-3 cluster's Fermi energy lies slightly above three nucleons').
        const double P2 = double(ev.PXOUT) * ev.PXOUT + double(ev.PYOUT) * ev.PYOUT +
                          (p0 - ev.PZOUT) * (p0 - ev.PZOUT);
        const double recoil = P2 / (2 * ev.AMRES);
        // A cluster formed at the surface takes the energy its leading nucleon would have taken,
        // less the holes of its partners: it falls short by that nucleon's excess.
        const int clusters = ev.NCASD + ev.NCAST + ev.NCASH + (improved ? ev.NCASA : 0);
        const double short_by = entering + ev.NCASN * leaving[1] + ev.NCASP * leaving[2] +
                                ev.NCASA * leaving[3] + clusters * std::max(leaving[1], leaving[2]);
        ASSERT_GE(ev.EXC, -recoil - short_by - 0.5) << "event " << i;
      }
      const auto [z_lib, a_lib] = library_sums(ctx);
      EXPECT_EQ(z_lib, z_final) << r.iproj;
      EXPECT_EQ(a_lib, a_final) << r.iproj;
      EXPECT_GT(interacting, 100);
      // So few events end below the ground state: at most a tenth of the interacting ones.
      EXPECT_LT(negative, interacting / 10) << r.iproj;
      std::printf(
          "reaction %d: %d of %d interacting events below the ground state, lowest %.2f MeV\n",
          r.iproj, negative, interacting, lowest);
    }
}

// The precompound spectra of neutrons and protons hold exactly the cascade particles counted
// (none above the last energy edge).
void expect_precompound_spectra_hold(const RunContext& ctx, Count neutrons, Count protons) {
  Count tallied[3] = {};
  for (int t = 1; t <= 2; ++t)
    for (int i = 1; i <= 21; ++i) tallied[t] += ctx.tally.SPPRE(i, t);
  EXPECT_EQ(ctx.tally.NOVERE, 0);
  EXPECT_EQ(tallied[1], neutrons);
  EXPECT_EQ(tallied[2], protons);
}

// On a light nucleus at high energy the cascade (whose zones do not count the nucleons they give
// away) can emit all the nucleons of a kind the nucleus holds, or more: such an event is rejected
// and counted; every event kept leaves a nucleus of a neutron and a proton at least (no residual
// of free protons, O-8, in the yields, nor one of free neutrons, which the yields cannot hold),
// with a finite excitation and recoil.  The precompound spectra, tallied as the particles leave,
// hold the particles of the events kept and of no other.
TEST(WholeRun, AnEventThatLeavesNoResidualIsRejected) {
  for (const bool improved : {false, true}) {
    SCOPED_TRACE(improved ? "improved model" : "specified model");
    Events e(setup({1, 8, 16, 3000}, improved ? PhysicsModel::improved_model() : PhysicsModel{}));
    RunContext& ctx = *e.ctx;
    ctx.params.ISTORE(0) = ctx.params.ISTORE(1) = ctx.params.ISTORE(2) = 1;
    Count neutrons = 0, protons = 0;
    int rejected = 0, kept = 0, reflected = 0;
    for (int i = 0; i < 1500; ++i) {
      const EventStatus status = CASCAD(ctx);
      ASSERT_NE(status, EventStatus::storage_full);
      const EventState& ev = ctx.ev;
      if (status == EventStatus::rejected) {
        if (ev.NREFL > ctx.zone.REFMAX) {  // the other rejection, rare (a few in 10^4)
          ++reflected;
          continue;
        }
        ++rejected;
        EXPECT_TRUE(ev.cascade_neutrons() >= 9 || ev.cascade_protons() >= 8);
        continue;
      }
      if (ev.INTER == 0) continue;
      ++kept;
      neutrons += ev.NCASN;
      protons += ev.NCASP;
      ASSERT_LT(ev.cascade_neutrons(), 9) << i;
      ASSERT_LT(ev.cascade_protons(), 8) << i;
      const int n_left = 9 - (ev.IREMN - 1), z_left = 8 - (ev.IREMZ - 1);
      ASSERT_GE(n_left, 0) << i;
      ASSERT_GE(z_left, 0) << i;
      ASSERT_GE(n_left + z_left, 1) << i;
      ASSERT_TRUE(std::isfinite(ev.EXC) && std::isfinite(ev.EREC)) << i;
    }
    EXPECT_GT(rejected, 0);
    EXPECT_LE(reflected, 5);
    EXPECT_EQ(static_cast<Count>(rejected), ctx.casc.NNORES);
    EXPECT_GT(kept, 100);
    expect_precompound_spectra_hold(ctx, neutrons, protons);
  }
}

// An event rejected for its reflections at the surface (more than REFMAX: here 1, so that many
// are) leaves in the precompound spectra none of the particles its cascade emitted before.
TEST(WholeRun, AnEventRejectedForItsReflectionsLeavesNoParticleInTheSpectra) {
  Events e(setup({2, 26, 56, 100}, PhysicsModel{}));
  RunContext& ctx = *e.ctx;
  ctx.params.ISTORE(0) = ctx.params.ISTORE(1) = ctx.params.ISTORE(2) = 1;
  ctx.zone.REFMAX = 1.0f;
  Count neutrons = 0, protons = 0;
  int rejected_after_emission = 0;
  for (int i = 0; i < 2000; ++i) {
    const EventStatus status = CASCAD(ctx);
    const EventState& ev = ctx.ev;
    if (status == EventStatus::rejected) {
      rejected_after_emission += ev.NCASN + ev.NCASP > 0;
      continue;
    }
    if (ev.INTER == 0) continue;
    neutrons += ev.NCASN;
    protons += ev.NCASP;
  }
  EXPECT_GT(rejected_after_emission, 20);
  expect_precompound_spectra_hold(ctx, neutrons, protons);
}

// A chain of the improved model that ends on a nucleus no more stable against particle emission
// than its fragments (n + O-18 at 60 MeV: O-19 less two alphas and three neutrons is Be-8) breaks
// it up as a light residual is broken up: the residual library never holds Be-8, He-5, Li-5 or B-9,
// and every interacting event still adds one final nucleus with its charge and mass number.
TEST(WholeRun, TheImprovedModelLeavesNoParticleUnboundNucleus) {
  Events e(setup({1, 8, 18, 60}, PhysicsModel::improved_model()));
  RunContext& ctx = *e.ctx;
  ctx.params.ILIB = 1;
  double z_final = 0, a_final = 0;
  int two_alphas = 0;
  for (int i = 0; i < 4000; ++i) {
    if (CASCAD(ctx) != EventStatus::done || ctx.ev.INTER == 0) continue;
    const EventState& ev = ctx.ev;
    z_final += 8 - (ev.IREMZ - 1);
    a_final += 19 - (ev.IREMN - 1) - (ev.IREMZ - 1);
    two_alphas += ev.NEVA >= 2;
  }
  const int unbound[][2] = {{4, 8}, {2, 5}, {3, 5}, {5, 9}};
  for (const auto& n : unbound) EXPECT_EQ(ctx.res.YRES(n[0], n[1]), 0) << n[0] << " " << n[1];
  const auto [z_lib, a_lib] = library_sums(ctx);
  EXPECT_EQ(z_lib, z_final);
  EXPECT_EQ(a_lib, a_final);
  EXPECT_GT(two_alphas, 20);
}

// The excitons the cascade leaves: every nucleon that left the nucleus was a particle above the
// Fermi sea (the projectile's, or one an accepted collision struck out of the sea and counted as a
// hole), so no kind ever has fewer particles than none, whatever the path: nucleon and alpha
// collisions, alpha clusters struck, pick-up of mass-3 clusters, coalescence at the surface, and
// the nucleons of the pre-equilibrium stage itself.  A path that forgets its holes shows here.
TEST(WholeRun, TheCascadeLeavesNoKindWithFewerParticlesThanNone) {
  const Reaction reactions[] = {
      {1, 26, 56, 14}, {2, 26, 56, 62}, {2, 82, 208, 200}, {3, 13, 27, 100}, {1, 13, 27, 30}};
  for (const Reaction& r : reactions) {
    SCOPED_TRACE(r.iproj * 1000 + r.t0);
    Events e({.iproj = r.iproj,
              .zt = r.zt,
              .at = r.at,
              .t0 = r.t0,
              .model = PhysicsModel::improved_model(ALL_MODEL_PARTS)});
    RunContext& ctx = *e.ctx;
    int holes = 0, excited = 0;
    for (int i = 0; i < 2000; ++i) {
      ASSERT_NE(CASCAD(ctx), EventStatus::storage_full);
      const EventState& ev = ctx.ev;
      if (ev.INTER == 0) continue;
      const ExcitonState x = exciton_balance(ctx.params, ev);
      ASSERT_GE(x.pn, 0) << "event " << i;
      ASSERT_GE(x.pp, 0) << "event " << i;
      holes += x.h;
      excited += x.p() > 0;
    }
    EXPECT_GT(holes, 2000);
    EXPECT_GT(excited, 100);
  }
}

// A task of p + Fe-56 at t0 in the improved model, with the components it runs with `part` on or
// off, prepared as the driver prepares it.
struct ImprovedTask {
  ImprovedTask(float t0, ModelPart part, bool on)
      : f({.iproj = 2,
           .t0 = t0,
           .model = PhysicsModel::improved_model(
               on ? DEFAULT_MODEL_PARTS | static_cast<unsigned>(part)
                  : DEFAULT_MODEL_PARTS & ~static_cast<unsigned>(part))}),
        ctx(*f.ctx) {
    ctx.params.ALDDIV = 8.0f;
    ctx.params.XPARAM = 0.125f;
    prepare_task(ctx);
  }
  velmo::testing::ContextFixture f;
  RunContext& ctx;
};

// The improved model's surface coalescence in tasks prepared as the driver prepares them: with the
// pick-up and the alpha clusters off, the cascade emits clusters only when the coalescence is in
// use, and then in a few per cent of the events.
TEST(WholeRun, TheCascadeEmitsClustersOnlyWithTheCoalescence) {
  for (const bool on : {false, true}) {
    SCOPED_TRACE(on ? "with the coalescence" : "without the coalescence");
    ImprovedTask t(100, ModelPart::coalescence, on);
    RunContext& ctx = t.ctx;
    int clusters = 0;
    for (int i = 0; i < 2000; ++i) {
      ASSERT_NE(CASCAD(ctx), EventStatus::storage_full);
      const EventState& ev = ctx.ev;
      clusters += ev.NCASD + ev.NCAST + ev.NCASH + ev.NCASA;
    }
    if (on)
      EXPECT_GT(clusters, 2000 / 100);
    else
      EXPECT_EQ(clusters, 0);
  }
}

// The improved model's nucleon wells, in a task prepared as the driver prepares it: for p + Fe-56
// each kind of nucleon of the compound nucleus Co-57 lies its own measured separation energy below
// the outside (AME2020 mass excesses: Co-57 -59.345658, Co-56 -56.040518, Fe-56 -60.607163,
// n 8.071318, H-1 7.288971 MeV: S_n = 11.3765, S_p = 6.0275 MeV), so that a charge exchange
// (p, n) costs its Q value, S_p - S_n = -5.349 MeV.  With one well for both kinds (the model
// without them) both lie at the mean, weighted by the target's 30 neutrons and 26 protons.
TEST(WholeRun, EachKindOfNucleonHasTheWellOfItsSeparationEnergy) {
  const double sn = -56.040518 + 8.071318 + 59.345658, sp = -60.607163 + 7.288971 + 59.345658;
  const double mean = (30.0 * sn + 26.0 * sp) / 56.0;
  for (const bool on : {true, false}) {
    SCOPED_TRACE(on ? "two wells" : "one well");
    ImprovedTask t(30, ModelPart::nucleon_wells, on);
    const ZoneModel& z = t.ctx.zone;
    const int out = z.NZONE + 1;
    EXPECT_NEAR(-z.TF(1, out), on ? sn : mean, 0.002);
    EXPECT_NEAR(-z.TF(2, out), on ? sp : mean, 0.002);
    // A proton entering and a neutron leaving at the same energy inside.
    const float inside = 30.0f + z.TF(2, z.NZONE) - z.TF(2, out);
    const float outside = inside + z.TF(1, out) - z.TF(1, z.NZONE);
    EXPECT_NEAR(outside - 30.0f, on ? sp - sn : 0.0, 0.002);
  }
}

// Long runs: every count and sum of a task keeps growing past 2^24, where a single-precision
// count stops (2^24 + 1 rounds back to 2^24) and a single-precision sum of ~20 MeV per event
// moves in steps of 2 MeV.  The same events are run twice, once from zeroed tallies and once from
// tallies that start at 2^24 (excitation sum: 2^24 events of 19.5 MeV); the second run must end
// exactly that far above the first.
TEST(WholeRun, TalliesKeepCountingPast2To24) {
  constexpr Count big = Count{1} << 24;
  velmo::testing::TargetSetup s;
  s.iproj = 2;
  s.t0 = 62;
  auto configure = [](RunContext& ctx) {
    RunParams& p = ctx.params;
    p.ILIB = 1;
    p.ISEL = 1;
    p.NSEL = 2;
    p.NSELN(1) = 1, p.NSELP(1) = 1;
    p.NSELN(2) = 2, p.NSELP(2) = 1;
    for (int t = 0; t <= 3; ++t) p.ISTORE(t) = 1;
    for (int t = 1; t <= 3; ++t) {
      for (int w = 1; w <= 9; ++w) p.ANGDD(w, t) = 20.0f * static_cast<float>(w - 1);
      for (int v = 1; v <= 5; ++v) p.THLO(v, t) = 0, p.THHI(v, t) = 10.0f * static_cast<float>(v);
    }
    p.KHIST = p.KHIST0 = 400;
  };
  Events ref(s), ext(s);
  configure(*ref.ctx);
  configure(*ext.ctx);
  prepare_task(*ref.ctx);
  prepare_task(*ext.ctx);
  run_events(*ref.ctx, CASCAD);
  RunContext& a = *ref.ctx;
  RunContext& b = *ext.ctx;

  // The second run starts where a long run would stand.
  auto raise = [&](auto& table) {
    for (Count& n : table.v) n += big;
  };
  raise(b.tally.SPPRE), raise(b.tally.SPEQ), raise(b.tally.SPWIN), raise(b.tally.ANWIN);
  raise(b.res.YRES), raise(b.res.HREC), raise(b.res.NSELCT);
  b.res.MASOUT = a.res.MASOUT;  // the same rows, each already holding 2^24 events
  b.res.KN = a.res.KN;
  for (int k = 1; k <= b.res.KN; ++k) {
    b.res.MASOUT(k).NEV = big;
    b.res.MASOUT(k).DSUM = 3.0 * static_cast<Sum>(big);
  }
  for (Count* n : {&b.casc.REFLTOT, &b.casc.NTRANS, &b.coll.PAULI, &b.coll.LIMIT, &b.coll.NPDTST,
                   &b.evapc.NEVAP, &b.driver.NREJ})
    *n = big;
  b.evapc.EXCSUM = 19.5 * static_cast<Sum>(big);
  run_events(b, CASCAD);

  auto grew = [&](const auto& from, const auto& to, const char* name) {
    for (std::size_t i = 0; i < from.v.size(); ++i)
      ASSERT_EQ(to.v[i], from.v[i] + big) << name << " element " << i;
  };
  grew(a.tally.SPPRE, b.tally.SPPRE, "SPPRE");
  grew(a.tally.SPEQ, b.tally.SPEQ, "SPEQ");
  grew(a.tally.SPWIN, b.tally.SPWIN, "SPWIN");
  grew(a.tally.ANWIN, b.tally.ANWIN, "ANWIN");
  grew(a.res.YRES, b.res.YRES, "YRES");
  grew(a.res.HREC, b.res.HREC, "HREC");
  grew(a.res.NSELCT, b.res.NSELCT, "NSELCT");
  ASSERT_EQ(b.res.KN, a.res.KN);
  for (int k = 1; k <= a.res.KN; ++k) {
    EXPECT_EQ(b.res.MASOUT(k).NEV, a.res.MASOUT(k).NEV + big) << k;
    EXPECT_NEAR(b.res.MASOUT(k).DSUM - 3.0 * static_cast<Sum>(big), a.res.MASOUT(k).DSUM, 1e-6);
  }
  EXPECT_EQ(b.casc.REFLTOT, a.casc.REFLTOT + big);
  EXPECT_EQ(b.casc.NTRANS, a.casc.NTRANS + big);
  EXPECT_EQ(b.coll.PAULI, a.coll.PAULI + big);
  EXPECT_EQ(b.coll.LIMIT, a.coll.LIMIT + big);
  EXPECT_EQ(b.coll.NPDTST, a.coll.NPDTST + big);
  EXPECT_EQ(b.driver.NREJ, a.driver.NREJ + big);
  EXPECT_EQ(b.evapc.NEVAP, a.evapc.NEVAP + big);
  // The excitation sum of the 400 events is kept to a millionth of an MeV: no drift of the mean.
  EXPECT_NEAR(b.evapc.EXCSUM - 19.5 * static_cast<Sum>(big), a.evapc.EXCSUM, 1e-6);
  // The run is not trivial: every kind of tally was hit.
  EXPECT_GT(a.coll.PAULI, 0);
  EXPECT_GT(a.casc.REFLTOT, 0);
  EXPECT_GT(a.res.NSELCT(1), 0);
  EXPECT_GT(a.evapc.EXCSUM, 1000.0);
}

// The events of CASCAD sorted by what they did: rejected, transparent, interacting and entered in
// the final-state table, or stopped by a full table.  One sorting for the serial run of the test
// that reads it (an event routine has no place of its own for it).
struct Sorting {
  Count rejected = 0, transparent = 0, entered = 0, overflowed = 0;
};
Sorting& sorting() {
  static Sorting s;
  return s;
}

Count table_events(const ResidualTables& r) {
  Count n = 0;
  for (int k = 1; k <= r.KN; ++k) n += r.MASOUT(k).NEV;
  return n;
}

EventStatus sorted_event(const EventContext& ctx) {
  Sorting& c = sorting();
  const Count before = table_events(ctx.res);
  const EventStatus status = CASCAD(ctx);
  const bool entered = status == EventStatus::done && ctx.ev.INTER != 0;
  if (status == EventStatus::rejected)
    ++c.rejected;
  else if (status == EventStatus::storage_full)
    ++c.overflowed;
  else if (!entered)
    ++c.transparent;
  else
    ++c.entered;
  EXPECT_EQ(table_events(ctx.res), before + (entered ? 1 : 0))
      << "status " << static_cast<int>(status);
  return status;
}

// Every event of a task is counted once: the events the summary reports are the interacting
// events of the final-state table, the transparent events of the elastic cross-section, the
// rejected events and the one event that found the table full.  The elastic cross-section is
// printed to 0.001 b, which at 800 MeV on Pb-208 is 1.4 events: the transparent events cannot be
// read back from it exactly (1247 of 3470 events give 0.91550 b, printed 0.915, which reads back
// as 1246.1 events with the printed geometric cross-section 2.548 b).
TEST(WholeRun, EveryEventIsCountedOnce) {
  struct Deck {
    const char* name;
    std::string rec3, rec5;
    int khist;
    std::string rec7, t0;
    bool fills;  // the final-state table fills before the last event
  };
  const std::string rec5 = "0.05 8.0 0.2 4 1";
  const Deck decks[] = {
      {"n + Fe-56, 14 MeV", "3 1 0 0 1 0", rec5, 3000, "1 26.0 56.0", "14.0", false},
      {"p + Fe-56, 62 MeV", "2 1 0 0 11 0", rec5, 2000, "2 26.0 56.0", "62.0", false},
      {"alpha + Al-27, 100 MeV", "3 1 0 0 1 0", rec5, 2000, "3 13.0 27.0", "100.0", false},
      {"p + Pb-208, 200 MeV, one summed row", "0 1 0 0 1 0", rec5, 1000, "2 82.0 208.0", "200.0",
       false},
      {"p + Pb-208, 800 MeV", "3 1 0 0 1 10", "0.02 10.0 0.1 4 1", 3470, "2 82.0 208.0", "800.0",
       true},
  };
  for (const Deck& d : decks) {
    SCOPED_TRACE(d.name);
    std::ostringstream console, ful;
    RunContext ctx(console);
    sorting() = Sorting{};
    ctx.out.unit(8).attach(&ful);
    ctx.deck =
        InputUnit("velmo.dat", "count\nEvery event once\n" + d.rec3 + "\n" + d.rec5 + "\n" +
                                   std::to_string(d.khist) + "\n" + d.rec7 + "\n" + d.t0 + "\n");
    ctx.params.JOBNAM = read_job_name(ctx.deck);
    read_header(ctx.deck, ctx.params, ctx.fixed, ctx.console(), ctx.iout(), ctx.iout2());
    run_tasks(ctx, sorted_event);

    const RunParams& p = ctx.params;
    const Count interacting = table_events(ctx.res);
    const Count overflow = p.KHIST < p.KHIST0 ? 1 : 0;
    EXPECT_EQ(overflow, d.fills ? 1 : 0);
    EXPECT_EQ(sorting().overflowed, overflow);
    EXPECT_EQ(sorting().entered, interacting);
    EXPECT_EQ(sorting().transparent, ctx.casc.NTRANS);
    EXPECT_EQ(sorting().rejected, ctx.driver.NREJ);
    EXPECT_EQ(interacting + ctx.casc.NTRANS + ctx.driver.NREJ + overflow, Count{p.KHIST});
    // Every interacting event, the one that found the table full included, was evaporated.
    EXPECT_EQ(ctx.evapc.NEVAP, interacting + overflow);
    // What the summary prints: the events, and the elastic cross-section of the transparent
    // events to the 0.001 b of its field.
    const std::string text = ful.str();
    EXPECT_EQ(numbers_after(text, " Events "), std::vector<double>{static_cast<double>(p.KHIST)});
    const std::vector<double> el = numbers_after(text, "Elastic cross-section=");
    ASSERT_EQ(el.size(), 1u) << text;
    const double W = static_cast<double>(ctx.zone.CSGEOM) / p.KHIST;
    EXPECT_NEAR(el[0], static_cast<double>(ctx.casc.NTRANS) * W, 0.0005 + 1e-6);
    std::printf(
        "%s: %d events = %lld interacting + %lld transparent + %lld rejected + %lld "
        "overflow\n",
        d.name, p.KHIST, static_cast<long long>(interacting),
        static_cast<long long>(ctx.casc.NTRANS), static_cast<long long>(ctx.driver.NREJ),
        static_cast<long long>(overflow));
  }
}

}  // namespace
}  // namespace velmo
