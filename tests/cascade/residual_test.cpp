#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>

#include "base/errors.hpp"
#include "base/particles.hpp"
#include "cascade/displacements.hpp"
#include "cascade/libgen.hpp"
#include "cascade/massiv.hpp"
#include "cascade/residual.hpp"
#include "cascade/treat.hpp"
#include "support/cascade_fixture.hpp"

namespace velmo {
namespace {

using velmo::testing::CascadeFixture;
using velmo::testing::CascadeRun;
using velmo::testing::TargetSetup;

TargetSetup target(int iproj, float zt = 26, float at = 56) {
  TargetSetup s;
  s.iproj = iproj;
  s.zt = zt;
  s.at = at;
  return s;
}

// A task ready for its events: zone model, residual masses, recoil bins and zeroed tables (a
// fresh worker state).
struct Task {
  CascadeFixture f;
  CascadeRun& ctx = *f.ctx;
  explicit Task(const TargetSetup& s = {}) : f(s) {
    f.zonset();
    f.residuals();
  }
};

// The projectile interacted but nothing left the nucleus: the compound nucleus recoils with the
// whole beam momentum and keeps the rest as excitation.
TEST(Treat1, EventWithoutEmission) {
  for (int iproj : {1, 2, 3}) {
    SCOPED_TRACE(iproj);
    Task t(target(iproj));
    CascadeRun& ctx = t.ctx;
    ctx.ev = EventState{};
    TREAT1(ctx);
    const EventState& ev = ctx.ev;
    const float amres = (56.0f + mass_number_s(iproj)) * constants::AMU;
    const double p0 = std::sqrt((2.0 * ctx.zone.AMPROJ + 14) * 14);
    EXPECT_FLOAT_EQ(ev.AMRES, amres);
    EXPECT_NEAR(ev.EXC, ctx.zone.BPROJ + 14 - p0 * p0 / (2 * amres), 1e-4);
    EXPECT_EQ(ev.VRX, 0.0f);
    EXPECT_EQ(ev.VRY, 0.0f);
    EXPECT_NEAR(ev.VRZ, p0 / amres, 1e-8);
    // The final nucleus starts as this one.
    EXPECT_EQ(ev.AMFIN, ev.AMRES);
    EXPECT_EQ(ev.IREMN, 1);
    EXPECT_EQ(ev.IREMZ, 1);
  }
}

TEST(Treat1, CascadeSumsAndTheLimitOfTwentyRemovals) {
  Task t;
  CascadeRun& ctx = t.ctx;
  EventState& ev = ctx.ev;
  ev.NCASA = 10;  // ten alphas: N1 = N2 = 21, the last allowed
  ev.PXOUT = 30, ev.PYOUT = -40, ev.PZOUT = 50, ev.TOUT = 9, ev.BOUT = 6;
  TREAT1(ctx);
  EXPECT_FLOAT_EQ(ev.AMRES, ctx.driver.AMASS(20, 20));
  const double p0 = std::sqrt((2.0 * ctx.zone.AMPROJ + 14) * 14);
  const double p2 = 30 * 30 + 40 * 40 + (p0 - 50) * (p0 - 50);
  EXPECT_NEAR(ev.EXC, ctx.zone.BPROJ - 6 + 14 - 9 - p2 / (2 * ev.AMRES), 1e-4);
  EXPECT_NEAR(ev.VRX, -30 / ev.AMRES, 1e-9);
  EXPECT_EQ(ev.IREMN, 21);

  ev = EventState{};
  ev.NCASN = 21;
  t.f.ful_text.str("");
  EXPECT_THROW(TREAT1(ctx), RunStop);
  EXPECT_EQ(t.f.ful_text.str(),
            " ERROR IN SUBROUTINE TREAT1: \n  N1  OR  N2 EXCEED MAXIMUM \n  N1=   22 N2=    1\n");
}

// On a light nucleus the cascade can emit all the nucleons of a kind the compound nucleus holds, or
// more (its zones do not count what they give away): TREAT1 stops the run (the event loop rejects
// such an event first), no residual of free nucleons is followed.
TEST(Treat1, NoResidualNucleusLeftStopsTheRun) {
  Task t(target(1, 8, 16));  // n + O-16: 9 neutrons and 8 protons
  CascadeRun& ctx = t.ctx;
  struct Case {
    int neutrons, protons;
    bool stops;
  } cases[] = {{8, 7, false}, {9, 0, true}, {0, 8, true}, {10, 0, true}, {9, 8, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.neutrons) + " " + std::to_string(c.protons));
    ctx.ev = EventState{};
    ctx.ev.NCASN = c.neutrons;
    ctx.ev.NCASP = c.protons;
    t.f.ful_text.str("");
    if (!c.stops) {
      TREAT1(ctx);
      EXPECT_GT(ctx.ev.AMRES, 0.0f);
      continue;
    }
    EXPECT_THROW(TREAT1(ctx), RunStop);
    char says[64];
    std::snprintf(says, sizeof says, "THE CASCADE REMOVED%4d NEUTRONS AND%4d PROTONS", c.neutrons,
                  c.protons);
    EXPECT_NE(t.f.ful_text.str().find(says), std::string::npos) << t.f.ful_text.str();
  }
}

TEST(RecoilHistogram, BinsAndTheLastBound) {
  Task t;
  CascadeRun& ctx = t.ctx;
  ResidualTables& r = ctx.res;
  EXPECT_FLOAT_EQ(r.DER, (9 * 14.0f / 56 + 0.2f) / 20);
  EXPECT_FLOAT_EQ(r.ERBIN(21), 9 * 14.0f / 56 + 3);
  ctx.params.ISTORE(0) = 1;
  EventState& ev = ctx.ev;
  auto recoil = [&](float erec) {  // half from the cascade, half from the evaporation
    ev.AMFIN = 50000;
    ev.VRZ = ev.VEZ = 0.5f * std::sqrt(2 * erec / ev.AMFIN);
    TREAT2(ctx);
  };
  recoil(2.5f * r.DER);
  EXPECT_NEAR(ev.EREC, 2.5f * r.DER, 1e-5);
  EXPECT_EQ(r.HREC(4), 1);
  recoil(0.0f);
  EXPECT_EQ(r.HREC(1), 1);
  recoil(r.ERBIN(21) + 1);  // beyond the last bound: a line, no count
  float sum = 0;
  for (int i = 1; i <= 21; ++i) sum += r.HREC(i);
  EXPECT_EQ(sum, 2.0f);
  EXPECT_NE(t.f.ful_text.str().find("  CONTROL SUBR TREAT2.   RECOIL="), std::string::npos);
  ctx.params.ISTORE(0) = 0;  // no secondary characteristics: nothing counted
  recoil(r.DER);
  EXPECT_EQ(r.HREC(2), 0);
}

// The step is (9 T0/AT + 0.2)/20 for nucleons and 0.3 T0/20 for alphas; the last bound is
// 9 T0/AT + 3, but never below one step beyond the 20th bound (alpha + Fe-56 at 100 MeV would
// end at 19.07, below ERBIN(20) = 28.5).
TEST(RecoilHistogram, BoundsIncrease) {
  struct Case {
    int iproj;
    float zt, at, t0;
    float der, last;
  };
  for (const Case& c : {Case{1, 26, 56, 14, (9 * 14.0f / 56 + 0.2f) / 20, 9 * 14.0f / 56 + 3},
                        Case{3, 26, 56, 14, 0.3f * 14 / 20, 9 * 14.0f / 56 + 3},
                        Case{3, 13, 27, 40, 0.6f, 9 * 40.0f / 27 + 3},
                        Case{3, 26, 56, 100, 1.5f, 30.0f}, Case{3, 82, 208, 200, 3.0f, 60.0f}}) {
    SCOPED_TRACE(::testing::Message() << c.iproj << " on " << c.at << " at " << c.t0);
    TargetSetup s = target(c.iproj, c.zt, c.at);
    s.t0 = c.t0;
    Task t(s);
    const ResidualTables& r = t.ctx.res;
    EXPECT_FLOAT_EQ(r.DER, c.der);
    EXPECT_FLOAT_EQ(r.ERBIN(20), 19 * c.der);
    EXPECT_FLOAT_EQ(r.ERBIN(21), c.last);
    for (int i = 2; i <= 21; ++i) EXPECT_GT(r.ERBIN(i), r.ERBIN(i - 1)) << i;
  }
}

TEST(Libgen, FinalNuclideOfTheEvent) {
  struct Case {
    int iproj, iremn, iremz, z, a;
  };
  for (const Case& c : {Case{1, 2, 1, 26, 56}, Case{2, 2, 1, 27, 56}, Case{3, 1, 1, 28, 60},
                        Case{1, 4, 3, 24, 52}}) {
    Task t(target(c.iproj));
    t.ctx.params.ILIB = 1;
    t.ctx.ev.IREMN = c.iremn, t.ctx.ev.IREMZ = c.iremz;
    LIBGEN(t.ctx);
    EXPECT_EQ(t.ctx.res.YRES(c.z, c.a), 1) << c.iproj << " " << c.iremn << " " << c.iremz;
  }
  Task off;  // no library requested
  off.ctx.ev.IREMN = off.ctx.ev.IREMZ = 1;
  LIBGEN(off.ctx);
  EXPECT_EQ(off.ctx.res.YRES(26, 57), 0);
}

TEST(Libgen, BeyondTheTableStopsTheRun) {
  Task t(target(2, 100, 250));
  CascadeRun& ctx = t.ctx;
  std::ostringstream lib, sho;
  ctx.out.unit(12).attach(&lib);
  ctx.out.unit(1).attach(&sho);
  ctx.params.ILIB = 1;
  ctx.ev.IREMN = ctx.ev.IREMZ = 1;
  t.f.console_text.str("");
  t.f.ful_text.str("");
  EXPECT_THROW(LIBGEN(ctx), RunStop);
  const std::string msg = "  SUBR. LIBGEN : IAA=   251 IZZ=   101 EXCEED LIMIT\n";
  EXPECT_EQ(lib.str(), msg);
  EXPECT_EQ(sho.str(), msg);
  EXPECT_EQ(t.f.ful_text.str(), msg);
  EXPECT_EQ(t.f.console_text.str(), msg);
}

// A light target that lost every proton leaves no nuclide of the table: not counted, no stop.
TEST(Libgen, NoProtonsLeft) {
  Task t(target(1, 3, 7));
  t.ctx.params.ILIB = 1;
  t.ctx.ev.IREMN = 2, t.ctx.ev.IREMZ = 4;
  LIBGEN(t.ctx);
  Count sum = 0;
  for (const Count y : t.ctx.res.YRES.v) sum += y;
  EXPECT_EQ(sum, 0);
}

TEST(Displacements, ThresholdAndNrtCount) {
  Task t;  // n + 56Fe, Ed = 40 eV
  CascadeRun& ctx = t.ctx;
  ASSERT_FLOAT_EQ(ctx.zone.EDISP, 0.04f);
  ctx.ev.IREMN = 2, ctx.ev.IREMZ = 1;  // 56Fe recoils in iron
  auto displ = [&](float kev) {
    ctx.ev.EREC = kev / 1000;
    count_displacements(ctx);
    return ctx.ev.DISPL;
  };
  EXPECT_EQ(displ(0.039f), 0.0f);
  const float at2ed = displ(0.08f);
  EXPECT_NEAR(at2ed, 0.697f, 0.002f);  // 0.8 / (1 + k g(eps)), eps = 80 eV / 174 keV
  EXPECT_EQ(displ(0.04f), at2ed);      // from Ed to 2 Ed: the value at 2 Ed
  EXPECT_EQ(displ(0.06f), at2ed);
  // Iron in iron at 10 keV: Lindhard energy unit 174 keV, k = 0.156, damage energy 7.43 keV.
  EXPECT_NEAR(displ(10.0f), 74.2f, 0.3f);
}

TEST(Displacements, ResidualWithoutCharge) {
  Task t(target(2, 1, 2));
  t.ctx.ev.IREMN = 1, t.ctx.ev.IREMZ = 3;
  t.ctx.ev.EREC = 0.01f;
  count_displacements(t.ctx);
  EXPECT_EQ(t.ctx.ev.DISPL, 0.0f);
}

// An event with the given emissions and displacements.
void event(CascadeRun& ctx, int ncn, int ncp, int nca, int nevn, int nevp, int nevd, int nevt,
           int nevh, int neva, float displ) {
  EventState& ev = ctx.ev;
  ev = EventState{};
  ev.NCASN = ncn, ev.NCASP = ncp, ev.NCASA = nca;
  ev.NEVN = nevn, ev.NEVP = nevp, ev.NEVD = nevd, ev.NEVT = nevt, ev.NEVH = nevh, ev.NEVA = neva;
  ev.DISPL = displ;
}

TEST(Massiv, RowsAndSelectedReactions) {
  Task t;
  CascadeRun& ctx = t.ctx;
  ResidualTables& r = ctx.res;
  ctx.params.ISEL = 1;
  ctx.params.NSEL = 2;
  ctx.params.NSELN(1) = 3, ctx.params.NSELP(1) = 1;  // (n,3n p), however reached
  ctx.params.NSELN(2) = 3, ctx.params.NSELP(2) = 3;

  event(ctx, 1, 1, 0, 2, 0, 0, 0, 0, 0, 2.5f);
  EXPECT_FALSE(MASSIV(ctx));
  event(ctx, 1, 0, 0, 2, 1, 0, 0, 0, 0, 1.0f);  // same totals, another cascade: a new row
  EXPECT_FALSE(MASSIV(ctx));
  event(ctx, 1, 1, 0, 2, 0, 0, 0, 0, 0, 4.0f);  // the first state again
  EXPECT_FALSE(MASSIV(ctx));
  event(ctx, 0, 0, 1, 1, 0, 0, 1, 1, 1, 0.0f);  // a triton and a helium-3 count twice
  EXPECT_FALSE(MASSIV(ctx));

  ASSERT_EQ(r.KN, 3);
  const FinalState& row = r.MASOUT(1);
  EXPECT_EQ(row.NEV, 2);
  EXPECT_FLOAT_EQ(row.DSUM, 6.5f);
  EXPECT_EQ(row.NCN, 1);
  EXPECT_EQ(row.NTN, 3);
  EXPECT_EQ(row.NTP, 1);
  const FinalState& last = r.MASOUT(3);
  EXPECT_EQ(last.NCA, 1);
  EXPECT_EQ(last.NTA, 2);
  EXPECT_EQ(last.NET, 1);
  EXPECT_EQ(last.NEH, 1);
  EXPECT_EQ(last.NTN, 1);
  EXPECT_EQ(r.NSELCT(1), 3);
  EXPECT_EQ(r.NSELCT(2), 0);  // the last event: Nn = 8, Np = 7

  event(ctx, 0, 0, 0, 1, 1, 0, 1, 1, 0, 0.0f);  // n p t h: Nn = 1 + 2 + 1, Np = 1 + 1 + 2
  MASSIV(ctx);
  EXPECT_EQ(r.NSELCT(1), 3);
  ctx.params.NSELN(2) = 4, ctx.params.NSELP(2) = 4;
  MASSIV(ctx);
  EXPECT_EQ(r.NSELCT(2), 1);
}

TEST(Massiv, TheNineHundredAndNinetyFirstState) {
  Task t;
  CascadeRun& ctx = t.ctx;
  ResidualTables& r = ctx.res;
  ctx.params.ISEL = 1;
  ctx.params.NSEL = 2;
  ctx.params.NSELN(1) = 0, ctx.params.NSELP(1) = 0;
  ctx.params.NSELN(2) = 2, ctx.params.NSELP(2) = 2;
  for (int i = 0; i < MAXKN; ++i) {
    event(ctx, i % 30, i / 30, 0, 0, 0, 0, 0, 0, 0, 1.0f);
    ASSERT_FALSE(MASSIV(ctx));
  }
  EXPECT_EQ(r.KN, MAXKN);
  EXPECT_EQ(r.NSELCT(1), 1);
  EXPECT_EQ(r.NSELCT(2), 1);
  t.f.console_text.str("");
  event(ctx, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1.0f);  // one alpha evaporated: a new state
  EXPECT_TRUE(MASSIV(ctx));
  EXPECT_EQ(t.f.console_text.str(), "  SUBROUTINE MASSIV. KN =  991  EXCEEDS LIMIT\n");
  EXPECT_EQ(r.KN, MAXKN);
  EXPECT_EQ(r.NSELCT(2), 1);  // the event that did not fit is not selected either
  // A state already in the table is still counted, with its selected reaction.
  event(ctx, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1.0f);
  EXPECT_FALSE(MASSIV(ctx));
  EXPECT_EQ(r.MASOUT(1).NEV, 2);
  EXPECT_EQ(r.NSELCT(1), 2);
}

TEST(Massiv, OneRowOfSumsWithoutReactionTypes) {
  Task t;
  CascadeRun& ctx = t.ctx;
  ctx.params.IREAC = 0;
  event(ctx, 1, 0, 0, 2, 0, 0, 0, 0, 0, 1.5f);
  EXPECT_FALSE(MASSIV(ctx));
  EXPECT_EQ(ctx.res.KN, 1);
  event(ctx, 0, 2, 1, 0, 1, 1, 0, 0, 1, 2.0f);
  EXPECT_FALSE(MASSIV(ctx));
  const FinalState& row = ctx.res.MASOUT(1);
  EXPECT_EQ(ctx.res.KN, 1);
  EXPECT_EQ(row.NEV, 2);
  EXPECT_FLOAT_EQ(row.DSUM, 3.5f);
  EXPECT_EQ(row.NCN, 1);
  EXPECT_EQ(row.NCP, 2);
  EXPECT_EQ(row.NTN, 3);
  EXPECT_EQ(row.NTP, 3);
  EXPECT_EQ(row.NTA, 2);
  EXPECT_EQ(row.NCA, 1);
  EXPECT_EQ(row.NED, 1);
}

}  // namespace
}  // namespace velmo
