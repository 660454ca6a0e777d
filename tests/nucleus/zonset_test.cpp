#include <gtest/gtest.h>

#include <cmath>

#include "base/errors.hpp"
#include "support/target_fixture.hpp"

namespace velmo {
namespace {

using velmo::testing::NucleusFixture;
using velmo::testing::TargetSetup;

TEST(ZoneModel, RadiiDensitiesAndFermiEnergies) {
  TargetSetup s;
  s.zt = 13;
  s.at = 27;
  NucleusFixture f(s);
  f.zonset();
  const ZoneModel& z = f.ctx->zone;
  ASSERT_EQ(z.NZONE, 10);
  EXPECT_NEAR(z.RZ(1), 3.21 + 0.545 * std::log(0.1 / 0.9), 1e-4);  // about 2.012 fm
  EXPECT_NEAR(z.RZ(10), 3.21 + 0.545 * std::log(99.0), 1e-4);      // about 5.714 fm
  EXPECT_FLOAT_EQ(z.DENZ(3), 0.085f);
  for (int k = 1; k <= 10; ++k) {
    EXPECT_EQ(z.TF(1, k), z.TF(2, k));
    EXPECT_FLOAT_EQ(z.TF(3, k), 4 * z.TF(1, k));
    EXPECT_FLOAT_EQ(z.TF(4, k), 3 * z.TF(1, k));
    EXPECT_FLOAT_EQ(z.PF(1, k), std::sqrt(1877.8528f * z.TF(1, k)));
  }
  EXPECT_FLOAT_EQ(z.RC, 1.25f * 3.0f);
  EXPECT_FLOAT_EQ(z.AMPROJ, 939.5731f);
  EXPECT_FLOAT_EQ(z.EDISP, 0.027f);
  EXPECT_FLOAT_EQ(z.REFMAX, 100.0f);
  // Zone table on the console and, with IREAC > 0, on the main output: header, 10 zones, and
  // the average binding energy.
  const std::string ful = f.ful_text.str();
  EXPECT_EQ(
      ful.rfind(" ZONE RADIUS  DENS  PF(P) PF(N)  PF(A) TF(P) TF(N) TF(A) PF(Eff) TF(Eff)\n", 0),
      0u);
  EXPECT_NE(ful.find("\n   1    2.01 0.1530"), std::string::npos) << ful;
  EXPECT_NE(ful.find("  Average binding energy "), std::string::npos);
}

TEST(ZoneModel, ImprovedModelTurnsChargedProjectilesAwayBelowTheBarrier) {
  // The geometric cross-section times 1 - V/E: V = 1.44 z Z / R_B (6.524 MeV for p + Fe-56,
  // 21.84 MeV for an alpha), E the centre-of-mass energy; a neutron keeps it.
  struct Case {
    int iproj;
    float t0;
    double factor;
  };
  const Case cases[] = {{2, 20, 1 - 6.524 / (20 * 56 / 57.0)},
                        {2, 100, 1 - 6.524 / (100 * 56 / 57.0)},
                        {2, 5, 0},
                        {3, 40, 1 - 2.88 * 26 / (1.5 * std::cbrt(56.0) + 1.2) / (40 * 56 / 60.0)},
                        {1, 20, 1}};
  for (const Case& c : cases) {
    TargetSetup s;
    s.iproj = c.iproj;
    s.t0 = c.t0;
    NucleusFixture specified(s);
    specified.zonset();
    s.model = PhysicsModel::improved_model(static_cast<unsigned>(ModelPart::entry_barrier));
    NucleusFixture improved(s);
    improved.zonset();
    EXPECT_NEAR(improved.ctx->zone.CSGEOM, specified.ctx->zone.CSGEOM * c.factor,
                2e-3 * specified.ctx->zone.CSGEOM)
        << c.iproj << " " << c.t0;
    // Nothing else of the zone model changes with the entry barrier.
    EXPECT_EQ(improved.ctx->zone.BONCUT(2), specified.ctx->zone.BONCUT(2));
  }
}

// The Woods-Saxon density of the zones, 0.17 / fm^3 at the centre, diffuseness 0.545 fm, holds the
// target's A nucleons with the nucleon number (integrated numerically out to 20 fm), where the
// specified radius 1.07 A^(1/3) gives a light nucleus more (C-12: about 15.6).  Heavy nuclei move
// little either way.  The radius is read back from the zones.
TEST(ZoneModel, NucleonNumberMakesTheDensityHoldTheTargetsNucleons) {
  auto nucleons = [](const ZoneModel& z) {
    const double v = z.DENREL(1), c = z.RZ(1) - 0.545 * std::log((1 - v) / v);
    double sum = 0;
    const double dr = 0.001;
    for (double r = dr / 2; r < 20; r += dr)
      sum += 4 * 3.14159265358979 * r * r * 0.17 / (1 + std::exp((r - c) / 0.545)) * dr;
    return sum;
  };
  struct Case {
    float zt, at;
    double specified;  // the specified density's nucleons, to a nucleon
  };
  const Case cases[] = {{6, 12, 15.6}, {13, 27, 30.3}, {26, 56, 57.4}, {82, 208, 194.7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at);
    TargetSetup s;
    s.zt = c.zt, s.at = c.at;
    NucleusFixture specified(s);
    specified.zonset();
    EXPECT_NEAR(nucleons(specified.ctx->zone), c.specified, 0.5);
    s.model = PhysicsModel::improved_model(static_cast<unsigned>(ModelPart::nucleon_number));
    NucleusFixture improved(s);
    improved.zonset();
    EXPECT_NEAR(nucleons(improved.ctx->zone), c.at, 0.02 * c.at);
  }
}

TEST(ZoneModel, ScattererFractions) {
  TargetSetup none;
  NucleusFixture f0(none);
  f0.zonset();
  const ZoneModel& z0 = f0.ctx->zone;
  EXPECT_FLOAT_EQ(z0.FRACPA, z0.FRACP);
  EXPECT_FLOAT_EQ(z0.FRACNA, z0.FRACN);
  EXPECT_EQ(z0.FALPHA, 0.0f);
  EXPECT_NE(f0.console_text.str().find(" ONE=  1.00000000\n"), std::string::npos)
      << f0.console_text.str();

  TargetSetup some;
  some.ralpha = 0.05f;
  NucleusFixture f1(some);
  f1.zonset();
  const ZoneModel& z1 = f1.ctx->zone;
  float d = 56.0f - 3 * 56.0f * 0.05f;
  EXPECT_FLOAT_EQ(z1.FALPHA, 0.05f * 56.0f / d);
  EXPECT_FLOAT_EQ(f1.ctx->params.RALPHA, z1.FALPHA);  // the deck value is restored per task
  EXPECT_NEAR(z1.FRACPA + z1.FALPHA + z1.FRACNA, 1.0f, 1e-6f);
}

TEST(ZoneModel, CutOffEnergiesAndTheirCorrection) {
  // A neutron-poor compound nucleus: QN above the weighted average of QN and QP.
  TargetSetup rich;
  rich.qn = 15.0f;
  rich.qp = 5.0f;
  NucleusFixture f(rich);
  f.zonset();
  const ZoneModel& z = f.ctx->zone;
  const int out = z.NZONE + 1;
  float avg = (26.0f / 56.0f) * 5.0f + (30.0f / 56.0f) * 15.0f;
  EXPECT_FLOAT_EQ(z.TF(1, out), -avg);
  EXPECT_FLOAT_EQ(z.BONCUT(1), 15.0f + 0.01f);                // corrected
  EXPECT_FLOAT_EQ(z.BONCUT(2), z.VP - z.TF(2, out) + 0.01f);  // QP below the average: kept
  EXPECT_FLOAT_EQ(z.BONCUT(3), z.VAL + 7.0f + 0.01f);
  EXPECT_FLOAT_EQ(z.TF(4, out), -(18.0f + 19.0f) / 2);
  EXPECT_FLOAT_EQ(z.BPROJ, 15.0f);
  // The cut-off line is written twice, before and after the correction.
  const std::string con = f.console_text.str();
  EXPECT_NE(con.find(" QN= 15.00 QP=  5.00 BONCUT(1)= 10.37"), std::string::npos) << con;
  EXPECT_NE(con.find(" QN= 15.00 QP=  5.00 BONCUT(1)= 15.01"), std::string::npos) << con;
}

TEST(ZoneModel, NucleonWellsGiveEachKindItsSeparationEnergyAndTheMeanIsPrinted) {
  // The same neutron-poor compound nucleus: with the wells a neutron's outside level is -QN and a
  // proton's -QP, so neither cut-off needs the correction; the zone table still prints the
  // nucleon-weighted mean binding energy it names, as without the wells.
  TargetSetup rich;
  rich.qn = 15.0f;
  rich.qp = 5.0f;
  const float avg = (26.0f / 56.0f) * 5.0f + (30.0f / 56.0f) * 15.0f;  // 10.357 MeV
  for (const bool wells : {false, true}) {
    SCOPED_TRACE(wells ? "wells" : "one level");
    rich.model = wells
                     ? PhysicsModel::improved_model(static_cast<unsigned>(ModelPart::nucleon_wells))
                     : PhysicsModel{};
    NucleusFixture f(rich);
    f.zonset();
    const ZoneModel& z = f.ctx->zone;
    const int out = z.NZONE + 1;
    EXPECT_FLOAT_EQ(z.TF(1, out), wells ? -15.0f : -avg);
    EXPECT_FLOAT_EQ(z.TF(2, out), wells ? -5.0f : -avg);
    EXPECT_FLOAT_EQ(z.BONCUT(1), 15.0f + 0.01f);
    EXPECT_FLOAT_EQ(z.BONCUT(2), z.VP + (wells ? 5.0f : avg) + 0.01f);
    EXPECT_NE(f.ful_text.str().find("  Average binding energy -0.10357E+02\n"), std::string::npos)
        << f.ful_text.str();
  }
}

TEST(ZoneModel, SchemesAndTheRefusedScheme) {
  TargetSetup s;
  s.kzonesc = 0;
  NucleusFixture f0(s);
  f0.zonset();
  EXPECT_EQ(f0.ctx->params.KZONESC, 1);
  s.kzonesc = 2;
  NucleusFixture f2(s);
  f2.zonset();
  EXPECT_EQ(f2.ctx->zone.NZONE, 33);
  s.kzonesc = 3;
  NucleusFixture f3(s);
  EXPECT_THROW(f3.zonset(), RunStop);
  EXPECT_EQ(f3.console_text.str(), " Parameter KZONESC =    3 is not valid\n");
  EXPECT_EQ(f3.ful_text.str(), " Parameter KZONESC =    3 is not valid\n");
}

}  // namespace
}  // namespace velmo
