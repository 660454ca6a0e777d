#include <gtest/gtest.h>

#include <cmath>

#include "base/errors.hpp"
#include "cascade/emission_tallies.hpp"
#include "support/cascade_fixture.hpp"

namespace velmo {
namespace {

using velmo::testing::CascadeFixture;
using velmo::testing::TargetSetup;

// Protons tallied, with two overlapping angular windows and two energy windows.
struct Tallies : ::testing::Test {
  CascadeFixture f;
  EmissionTallies& s = f.ctx->tally;
  void SetUp() override {
    RunParams& p = f.ctx->params;
    p.ISTORE(0) = p.ISTORE(2) = 1;
    p.ANGDD(1, 2) = 30;
    p.ANGDD(2, 2) = 35;
    p.THLO(1, 2) = 0;
    p.THHI(1, 2) = 100;
    p.THLO(2, 2) = 5;
    p.THHI(2, 2) = 6;
    f.zonset();
  }
};

TEST_F(Tallies, PrecompoundBinsAndWindows) {
  const float top = s.EGRID(21);
  MEMPRE(*f.ctx, 2, 0, 0, 100, top);  // exactly the last edge, straight forward
  EXPECT_EQ(s.SPPRE(21, 2), 1);
  EXPECT_EQ(s.ANWIN(1, 1, 2), 1);                // QCOS = 1: the first angular bin
  MEMPRE(*f.ctx, 2, 0.5446f, 0, 0.8387f, 5.5f);  // 33 degrees: in both angular windows
  int bin = 1;
  while (!(5.5f <= s.EGRID(bin))) ++bin;
  EXPECT_EQ(s.SPWIN(bin, 1, 2), 1);
  EXPECT_EQ(s.SPWIN(bin, 2, 2), 1);
  EXPECT_EQ(s.ANWIN(4, 1, 2) + s.ANWIN(4, 2, 2), 2);  // 30 to 40 degrees, both energy windows
  MEMPRE(*f.ctx, 2, 0, 0, 1, top * 1.001f);
  EXPECT_EQ(s.NOVERE, 1);
  EXPECT_NE(f.ful_text.str().find("\n CONTROL MEMPRE ( ENERGY )  TW= "), std::string::npos);
  MEMPRE(*f.ctx, 1, 0, 0, 1, 5);  // neutrons are not requested
  EXPECT_EQ(s.SPPRE(1, 1) + s.SPPRE(2, 1), 0);
}

TEST_F(Tallies, EquilibriumEnergyInTheEmitterFrameDirectionInTheLab) {
  // A fast emitter along +z: every lab direction is forward, the energy bin is the emitter's.
  for (int i = 0; i < 200; ++i) MEMEQ(*f.ctx, 5.5f, 2, 0, 0, 0.9f);
  int bin = 1;
  while (!(5.5f <= s.EGRID(bin))) ++bin;
  EXPECT_EQ(s.SPEQ(bin, 2), 200);
  float forward = 0;
  for (int j = 1; j <= 9; ++j) forward += s.ANWIN(j, 2, 2);
  EXPECT_EQ(forward, 200.0f);
}

TEST_F(Tallies, TheEquilibriumOverflowStopsTheRun) {
  s.NOVERE = 10000 - 1;
  MEMEQ(*f.ctx, 1e6f, 2, 0, 0, 0);
  EXPECT_EQ(s.NOVERE, 10000);
  EXPECT_THROW(MEMEQ(*f.ctx, 1e6f, 2, 0, 0, 0), RunStop);
  EXPECT_NE(f.ful_text.str().find(" CONTROL MEMEQ  ( ENERGY )  TW=   0.10000E+07"),
            std::string::npos);
}

// The grids of the emission tallies, set after the zones: energies up to the highest emission
// energy, cosines of the angular bins and of the windows.
TEST(ZoneModel, TallyGrids) {
  TargetSetup s;
  s.iproj = 2;
  s.t0 = 62;
  CascadeFixture f(s);
  f.ctx->params.ANGDD(1, 2) = 2.0f;
  f.ctx->params.ANGDD(2, 2) = 90.0f;
  f.zonset();
  const EmissionTallies& t = f.ctx->tally;
  float smin = 7.0f;  // the alpha separation energy
  EXPECT_FLOAT_EQ(t.EGRID(21), 20 * ((62.0f + 10.2f - smin) / 20));
  EXPECT_EQ(t.EGRID(1), 0.0f);
  EXPECT_EQ(t.CBIN(0), 1.0f);
  EXPECT_EQ(t.CBIN(18), -1.0f);
  EXPECT_EQ(t.CWIN(1, 2, 2), 1.0f);  // 2 - 4 degrees is limited to 0
  EXPECT_NEAR(t.CWIN(2, 1, 2), std::cos(94 * M_PI / 180), 1e-6);
  EXPECT_NEAR(t.CWIN(2, 2, 2), std::cos(86 * M_PI / 180), 1e-6);
}

}  // namespace
}  // namespace velmo
