#include "results/summary.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/particles.hpp"
#include "results/output_fixture.hpp"
#include "results/particle_tables.hpp"
#include "results/summary.hpp"

namespace velmo {
namespace {

using velmo::testing::OutputFixture;
using velmo::testing::ReportRun;

bool contains(const std::string& text, const std::string& what) {
  return text.find(what) != std::string::npos;
}

// Grids of the spectra and of the recoil histogram, so that the whole summary can run.
void set_grids(ReportRun& ctx) {
  for (int i = 1; i <= 21; ++i) {
    ctx.tally.EGRID(i) = static_cast<float>(i - 1);
    ctx.res.ERBIN(i) = 0.1f * static_cast<float>(i - 1);
  }
  ctx.res.DER = 0.1f;
  ctx.zone.CSGEOM = 1.9f;
}

TEST(Summary, WithoutInteractingEventsEverythingIsZero) {
  for (int khist : {0, 10}) {
    SCOPED_TRACE(khist);
    OutputFixture f;
    ReportRun& ctx = *f.ctx;
    RunParams& p = ctx.params;
    set_grids(ctx);
    p.KHIST = p.KHIST0 = khist;
    p.IREAC = 3;
    p.INFDM = 1;
    p.ILIB = 1;
    p.ISEL = 1;
    p.NSEL = 1;
    for (int t = 0; t <= 3; ++t) p.ISTORE(t) = 1;
    summarise_task(ctx);
    for (auto& [unit, text] : f.units) {
      SCOPED_TRACE(unit);
      EXPECT_FALSE(contains(text.str(), "NaN")) << text.str();
      EXPECT_FALSE(contains(text.str(), "Inf")) << text.str();
    }
    EXPECT_TRUE(contains(
        f.text(10),
        "\n   0.000  0.000  0.000  0.000  0.000  0.000  0.000  0.000  0.000  0.000  0.000\n"))
        << f.text(10);
    EXPECT_TRUE(contains(f.text(8),
                         "  CSDNON  0.0000E+00  0.0000E+00  0.0000E+00  0.0000E+00  0.0000E+00\n"));
    EXPECT_TRUE(contains(f.text(1), " NEUTRONS         0.0             0.0             0.0    \n"));
  }
}

// A task cut short by a full final-state table reports the requested count and normalises to
// the events done.
TEST(Summary, ShortenedTask) {
  OutputFixture f;
  ReportRun& ctx = *f.ctx;
  ctx.params.KHIST = 40;
  ctx.params.KHIST0 = 100;
  ctx.zone.CSGEOM = 2.0f;
  ctx.casc.NTRANS = 20;
  f.add_row(1, 0, 1, 0, 20);
  summarise_task(ctx);
  EXPECT_TRUE(
      contains(f.text(8),
               "\n KHIST   100 can not be treated: arrays of C-blocks MASOUT are overfilled\n"
               " Events       40\n"
               " Geometry cross-section=  2.000 b Elastic cross-section=  1.000 b\n"))
      << f.text(8);
  EXPECT_FLOAT_EQ(ctx.xs.CSNON(2), 1.0f);
}

// With IREAC = 0 the one row of the final-state table holds the particle numbers summed over its
// events: the multiplicities divide them by the events once, not twice.
TEST(Summary, OneSummedRowWithoutReactionTypes) {
  OutputFixture f;
  ReportRun& ctx = *f.ctx;
  ctx.params.IREAC = 0;
  ctx.zone.EDISP = 0.04f;
  FinalState& row = f.add_row(2, 1, 6, 2, 4);  // 4 events: 6 neutrons (2 cascade), 2 protons (1)
  row.NTA = 1;
  summarise_task(ctx);
  EXPECT_TRUE(contains(
      f.text(10),
      "\n   1.500  0.500  2.000  0.500  0.250  0.750  1.000  0.250  1.250  0.000  0.250\n"))
      << f.text(10);
  const std::string ful = f.text(8);
  EXPECT_TRUE(contains(ful, "\n Level density parameter = A/ 8.0   Ed = 40.0 eV\n")) << ful;
  EXPECT_FALSE(contains(ful, "LIMITATION RULE"));
  EXPECT_FALSE(contains(ful, "Multiplicity of precompound"));
  EXPECT_FLOAT_EQ(ctx.xs.PROD(PROD_N, 1), 1.5f * ctx.xs.CSNON(1));
}

// Counts beyond single precision and beyond 32 bits become reals only where they are printed.
TEST(Summary, CountsOfLongRunsPrintInFull) {
  OutputFixture f;
  ReportRun& ctx = *f.ctx;
  ctx.zone.CSGEOM = 2.0f;
  ctx.coll.PAULI = 18999999;  // about 1.9e7: a float count would have stopped at 16777216
  ctx.casc.REFLTOT = 5000000001;
  ctx.driver.NREJ = 1234567;
  ctx.evapc.NEVAP = 4000000000;
  ctx.evapc.EXCSUM = 19.509 * 4.0e9;
  f.add_row(1, 0, 1, 0, 0).NEV = 3000000000;  // 3e9 events with one neutron
  f.add_row(2, 0, 2, 0, 0).NEV = 1000000000;  // 1e9 with two
  summarise_task(ctx);
  const std::string ful = f.text(8);
  EXPECT_TRUE(contains(ful, "\n  PAULI PRINCIPLE WAS APPLIED  0.19000E+08 TIMES\n")) << ful;
  EXPECT_TRUE(contains(ful, "\n  REFLECTION TOOK PLACE  0.50000E+10 TIMES\n")) << ful;
  EXPECT_TRUE(contains(ful, "\n  REJECTED EVENTS 1234567,")) << ful;
  const std::string mlt = f.text(10);
  EXPECT_TRUE(contains(mlt, " Average energy of excitation after cascade stage =   19.509 MeV"))
      << mlt;
  // 5e9 neutrons from 4e9 events: 1.25 per event, all of them from the cascade.
  EXPECT_TRUE(contains(mlt, "\n   1.250  0.000  1.250  1.250  0.000  1.250  0.000")) << mlt;
}

// The printed value that follows `label` on its line.
float value_after(const std::string& text, const std::string& label) {
  const std::size_t at = text.find(label);
  return at == std::string::npos ? -1.0f : std::stof(text.substr(at + label.size(), 12));
}

// Every output of a task uses the normalisation the energy rules settle for it: below 14 MeV
// BARASH gives way to CHATTERJEE (not for alphas, whose column 1 is their own reaction
// cross-section), above 50 MeV the reverse, and the choice carries over to later tasks.  The
// selected reaction takes 2 of the 4 events: half of the chosen column, in mb.
TEST(Summary, OneNormalisationForEveryOutputOfTheTask) {
  struct Task {
    float t0;
    int icsnon;        // after the task
    const char* name;  // of the normalisation in the selected reactions and the reaction tables
    float column;      // its value, barn
  };
  struct Run {
    int iproj;
    float zt, at;
    int icsnon, ireac;
    std::vector<Task> tasks;
  };
  const Run runs[] = {
      // Once 0 mb for the 60 MeV task: the selected reactions used CHATTERJEE before the rule.
      {2,
       26,
       56,
       1,
       2,
       {{10, 4, "CHAT-JEE", 0.93524f}, {60, 1, " BARASH ", 0.7910f}, {30, 1, " BARASH ", 1.0817f}}},
      // Without reaction tables or spectra the rules apply all the same (was 0 mb and "0.0C").
      {1, 26, 56, 4, 0, {{60, 1, " BARASH ", 0.8855f}}},
      // Alpha + Al-27: the alpha-nucleus value at every energy (was 0 in both tasks).
      {3, 13, 27, 1, 2, {{10, 1, " BARASH ", 0.5146f}, {30, 1, " BARASH ", 1.167f}}},
  };
  for (const Run& run : runs) {
    OutputFixture f;
    ReportRun& ctx = *f.ctx;
    RunParams& p = ctx.params;
    p.IPROJ = run.iproj;
    p.ZT = run.zt;
    p.AT = run.at;
    p.ICSNON = run.icsnon;
    p.IREAC = run.ireac;
    p.ISEL = 1;
    p.NSEL = 1;
    p.NSELN(1) = 1;
    p.ILIB = 1;
    f.add_row(0, 0, 1, 0, 4);
    ctx.res.NSELCT(1) = 2;
    const std::string letter = run.iproj == 1 ? "N" : run.iproj == 2 ? "P" : "A";
    for (const Task& t : run.tasks) {
      SCOPED_TRACE(::testing::Message() << "IPROJ " << run.iproj << " at " << t.t0 << " MeV");
      for (auto& [unit, text] : f.units) text.str("");
      p.T0 = t.t0;
      summarise_task(ctx);
      EXPECT_EQ(p.ICSNON, t.icsnon);
      EXPECT_NEAR(ctx.xs.CSNON(t.icsnon), t.column, 5e-4f);
      const std::string ful = f.text(8);
      EXPECT_TRUE(contains(ful, std::string("(CSnon:") + t.name + ")\n")) << ful;
      EXPECT_NEAR(value_after(ful, "( " + letter + ", 1n 0p 0a )"), 500 * t.column, 0.5f);
      const std::string lib = f.text(12);
      EXPECT_NEAR(value_after(lib, " MEV" + std::string(name_s(run.iproj))), 1000 * t.column, 0.5f)
          << lib;
      EXPECT_TRUE(contains(lib, std::string(1, t.name[1] == 'B' ? 'B' : 'C') + "   ( 0Z)"));
      if (run.ireac >= 2) {
        EXPECT_TRUE(contains(ful, std::string("Lumped cross-sections ( CSnon - ") + t.name));
      }
    }
  }
}

// The CHATTERJEE formula for protons turns negative below the Coulomb barrier (about 4.3 MeV on
// Fe-56): the column, and with it column 1 below 14 MeV, is 0 with a notice, never negative.
TEST(Summary, ProtonBelowTheCoulombBarrier) {
  EXPECT_NEAR(chatterjee(2, 26, 56, 3), -711.65f, 0.05f);
  OutputFixture f;
  ReportRun& ctx = *f.ctx;
  RunParams& p = ctx.params;
  p.IPROJ = 2;
  p.IREAC = 2;
  p.T0 = 3;
  f.add_row(0, 1, 0, 1, 5).DSUM = 100;
  summarise_task(ctx);
  const std::string notice =
      " T0 =   3.0 MeV is below the Coulomb barrier: the CHATTERJEE cross-section (-0.7116 b) is "
      "taken as 0\n";
  EXPECT_TRUE(contains(f.console.str(), notice)) << f.console.str();
  EXPECT_TRUE(contains(f.text(8), notice));
  for (int k : {1, 4}) {
    EXPECT_EQ(ctx.xs.CSNON(k), 0.0f);
    EXPECT_EQ(ctx.xs.CSDNON(k), 0.0f);
    EXPECT_EQ(ctx.xs.PROD(PROD_P, k), 0.0f);
  }
  EXPECT_TRUE(
      contains(f.text(8), "    0      1      0      0      0      0   0.0000E+00 0.0000E+00\n"));

  // Above the formula's zero: its value, and no notice.
  OutputFixture g;
  g.ctx->params.IPROJ = 2;
  g.ctx->params.T0 = 5;
  summarise_task(*g.ctx);
  EXPECT_NEAR(g.ctx->xs.CSNON(4), 0.2621f, 5e-4f);
  EXPECT_FALSE(contains(g.console.str(), "Coulomb barrier"));
}

// With INFDM = 1 the non-equilibrium triton and helium-3 terms join the production rows, each
// column's term under that column's nonelastic cross-section: 0 where the column is 0 (OPTIC
// without a value, CHATTERJEE above 50 MeV).  3 pre-equilibrium nucleons per event on Fe-56 and
// the separation energies 0: per barn of the column, CLD u^(M0 EPSD) = 0.93453 (3/56)^0.204 =
// 0.51439 tritons and 1.98391 (3/56)^0.3276 = 0.76054 helium-3.
TEST(Summary, ClusterTermsFollowEachColumn) {
  struct Case {
    float t0;
    int ioptic;
    float csnon[4];
  };
  for (const Case& c :
       {Case{60, 0, {0.8855f, 0.8f, 0, 0}}, Case{30, 1, {1.1816f, 0.8f, 1.2f, 1.1191f}}}) {
    SCOPED_TRACE(c.t0);
    OutputFixture f;
    ReportRun& ctx = *f.ctx;
    RunParams& p = ctx.params;
    p.T0 = c.t0;
    p.INFDM = 1;
    p.IOPTIC = c.ioptic;
    p.CSOPTIC = 1.2f;
    ctx.zone.CSGEOM = 2.0f;  // 10 events: 0.2 b each
    f.add_row(2, 1, 2, 1, 4);
    summarise_task(ctx);
    for (int k = 1; k <= 4; ++k) {
      SCOPED_TRACE(k);
      const float cs = c.csnon[k - 1];
      EXPECT_NEAR(ctx.xs.CSNON(k), cs, 5e-4f);
      EXPECT_NEAR(ctx.xs.PROD(PROD_T, k), 0.51439f * cs, 5e-4f);
      EXPECT_NEAR(ctx.xs.PROD(PROD_HE3, k), 0.76054f * cs, 5e-4f);
      if (cs == 0) {
        EXPECT_EQ(ctx.xs.PROD(PROD_T, k) + ctx.xs.PROD(PROD_HE3, k), 0.0f);
      }
    }
  }
}

TEST(Summary, LumpedGroupsInOrderOfFirstAppearance) {
  OutputFixture f;
  ReportRun& ctx = *f.ctx;
  RunParams& p = ctx.params;
  p.IREAC = 2;
  p.ICSNON = 3;
  p.IOPTIC = 1;
  p.CSOPTIC = 1.1f;  // 11 events: 0.1 b per event
  f.add_row(1, 0, 2, 0, 3).DSUM = 1.0f;
  f.add_row(0, 0, 1, 0, 2);
  f.add_row(0, 0, 2, 0, 5).DSUM = 3.0f;  // same totals as the first row
  f.add_row(0, 1, 0, 1, 1);
  summarise_task(ctx);
  EXPECT_TRUE(contains(f.text(8),
                       " Lumped cross-sections ( CSnon -  OPTIC   ) :\n"
                       " ----------------------------------------------------------------------\n"
                       "  N(TOT) P(TOT)  ALFA   DEUT   TRIT   HE3   CR.SECT   DISPL.CR.S.\n"
                       " ----------------------------------------------------------------------\n"
                       "    2      0      0      0      0      0   0.8000E+00 0.4000E+00\n"
                       "    1      0      0      0      0      0   0.2000E+00 0.0000E+00\n"
                       "    0      1      0      0      0      0   0.1000E+00 0.0000E+00\n"))
      << f.text(8);
}

TEST(Summary, ChatterjeeReferenceValues) {
  EXPECT_NEAR(chatterjee(1, 26, 56, 14), 1429.48f, 0.05f);
  EXPECT_NEAR(chatterjee(2, 26, 56, 10), 935.24f, 0.05f);
  EXPECT_EQ(chatterjee(3, 26, 56, 10), 0.0f);
}

TEST(Specout, SolidAngleOfTheWindows) {
  struct Case {
    float theta, sr;
  };
  // Angular widths 4 + 3, 8 and 4 + 2 degrees; at 0 and 180 degrees the cone of 4 degrees.
  for (const Case c :
       {Case{3, 0.1096558f * 7 * 0.0523360f}, Case{90, 0.1096558f * 8},
        Case{178, 0.1096558f * 6 * 0.0348995f}, Case{0, 0.0153055f}, Case{180, 0.0153055f}}) {
    SCOPED_TRACE(c.theta);
    EXPECT_NEAR(window_solid_angle(c.theta, HALF_WIDTH), c.sr, 2e-6f);
  }
}

}  // namespace
}  // namespace velmo
