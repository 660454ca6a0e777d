#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "base/errors.hpp"
#include "nucdata/barash.hpp"
#include "nucdata/barash_table.hpp"
#include "nucdata/sigion.hpp"

namespace velmo {
namespace {

struct Units {
  std::ostringstream con, sho, ful;
  Printer pc{&con}, ps{&sho}, pf{&ful};
  float barash(int iproj, float A, float E) { return BARASH(iproj, A, E, pc, ps, pf); }
};

TEST(Barash, TableValuesAndInterpolation) {
  struct Case {
    int iproj;
    float A, E, sigma;
  } cases[] = {
      {1, 23, 14, 960},        {2, 23, 14, 600},     {3, 23, 14, 960},  // any non-proton: neutrons
      {1, 207.3f, 100, 1840},  {2, 55.9f, 20, 1090}, {1, 238, 10000, 2050},
      {2, 238, 1000, 2080},    {1, 23, 14.5f, 945},  // halfway between 14 and 15 MeV
      {1, 25, 14, 980},                              // halfway between Na (23) and Al (27)
      {2, 25, 14.5f, 637.25f},
  };
  for (const Case& c : cases) {
    Units u;
    EXPECT_NEAR(u.barash(c.iproj, c.A, c.E), c.sigma, 1e-3f) << c.iproj << " " << c.A << " " << c.E;
    EXPECT_EQ(u.con.str() + u.sho.str() + u.ful.str(), "");
  }
}

// Measured proton nonelastic cross-sections (mb, one standard deviation; EXFOR O0325004, D0533004,
// O0081008, O0340006, O0340011, D0533007, O0213005), natural targets as their mean mass: the
// table follows them within 8 % or three standard deviations, whichever is larger.
TEST(Barash, ProtonValuesAsMeasured) {
  struct Measured {
    float A, E, sigma, error;
  };
  for (const Measured& m : {Measured{12.01f, 23.2f, 452, 13}, Measured{12.01f, 39.5f, 361, 8},
                            Measured{12.01f, 179.6f, 212.3f, 4.8f}, Measured{27, 40, 645, 35},
                            Measured{27, 60.8f, 499, 27}, Measured{27, 99.7f, 430, 12},
                            Measured{55.85f, 98.7f, 747, 20.9f}, Measured{55.85f, 179.6f, 662, 19},
                            Measured{55.85f, 230, 683, 12}}) {
    Units u;
    EXPECT_NEAR(u.barash(2, m.A, m.E), m.sigma, std::max(0.08f * m.sigma, 3 * m.error))
        << m.A << " " << m.E;
  }
}

TEST(Barash, GridPointsGiveTheTabulatedValues) {
  const float ABAR[12] = {23, 27, 28, 40, 55.9f, 63.6f, 96, 112.6f, 118.8f, 183.9f, 207.3f, 238};
  Units u;
  for (int k = 1; k <= NABAR; ++k)
    for (int i = 1; i <= NEBAR; ++i) {
      ASSERT_EQ(u.barash(1, ABAR[k - 1], EBAR(i)), SBARN(i, k)) << i << " " << k;
      ASSERT_EQ(u.barash(2, ABAR[k - 1], EBAR(i)), SBARP(i, k)) << i << " " << k;
    }
}

TEST(Barash, Extrapolations) {
  Units light;
  const float carbon = light.barash(1, 12, 14);
  EXPECT_NEAR(carbon, 960 * std::pow(12.0f / 23.0f, 2.0f / 3.0f), 1e-3f);
  EXPECT_NEAR(carbon, 622.2f, 0.05f);
  EXPECT_EQ(light.con.str(),
            " Attention !\n"
            "  For low atomic numbers  SUBR BARASH gets approximated cross-sections\n\n\n");

  Units high;
  EXPECT_EQ(high.barash(2, 207.3f, 20000), 1830.0f);
  EXPECT_EQ(
      high.con.str(),
      "\n\n  Attention !\n BARASH: Cross-section is taken  at the energy =   10000.00    \n\n\n");
  EXPECT_EQ(high.sho.str() + high.ful.str(), "");
}

TEST(Barash, EnergyBelowTheTableGivesZeroOnThreeUnits) {
  Units u;
  EXPECT_EQ(u.barash(1, 56, 10), 0.0f);
  const char* msg = " SUBROUTINE BARASH: NO INFORMATION FOR ENERGY =   10.000    \n  CSNON =0.\n";
  EXPECT_EQ(u.con.str(), msg);
  EXPECT_EQ(u.sho.str(), msg);
  EXPECT_EQ(u.ful.str(), msg);
}

TEST(Barash, TargetOutsideTheTableStops) {
  for (auto [A, msg] :
       {std::pair{238.5f, " SUBROUTINE BARASH: NO INFORMATION ABOUT A =  238.50    \n"},
        std::pair{0.0f, " SUBROUTINE BARASH: NO INFORMATION ABOUT A =  0.0000    \n"}}) {
    Units u;
    EXPECT_THROW(u.barash(1, A, 100), RunStop);
    EXPECT_EQ(u.con.str(), msg);
    EXPECT_EQ(u.ful.str(), msg);
    EXPECT_EQ(u.sho.str(), "");
  }
}

// Values of the formula evaluated independently in double precision: the projectile classes,
// the low-energy branch, and an alpha far below the barrier of uranium.
TEST(Sigion, ProjectileClasses) {
  struct Case {
    float AP, ZP, AT, ZT, E;
    double sigma;
  } cases[] = {
      {1, 1, 56, 26, 100, 1072.5078},     // light
      {2, 1, 56, 26, 60, 1453.3336},      // light
      {3, 2, 56, 26, 60, 1267.5804},      // alpha-like
      {4, 2, 56, 26, 200, 1335.8451},     // alpha-like
      {4, 2, 56, 26, 20, 933.36652},      // below 10 MeV per nucleon
      {12, 6, 208, 82, 1200, 3341.2623},  // heavy
      {4, 2, 238, 92, 5, 8.1182031e-5},   // far below the barrier
  };
  for (const Case& c : cases) {
    std::ostringstream con;
    Printer pc(&con);
    EXPECT_NEAR(SIGION(c.AP, c.ZP, c.AT, c.ZT, c.E, pc), c.sigma, 2e-4 * c.sigma)
        << c.AP << " " << c.E;
    EXPECT_EQ(con.str(), "");
  }
}

TEST(Sigion, BranchesJoinAt10MeVPerNucleon) {
  std::ostringstream con;
  Printer pc(&con);
  for (float AP : {1.0f, 4.0f, 12.0f}) {
    const float E10 = 10 * AP;
    const float above = SIGION(AP, AP == 1 ? 1 : AP / 2, 56, 26, E10, pc);
    const float below = SIGION(AP, AP == 1 ? 1 : AP / 2, 56, 26, E10 * (1 - 1e-5f), pc);
    EXPECT_NEAR(below, above, 1e-3f * above) << AP;
  }
  // Below the barrier an alpha's cross-section falls smoothly, without reaching zero at it.
  float last = SIGION(4, 2, 56, 26, 40, pc);
  for (float E = 39; E >= 2; E -= 1) {
    const float s = SIGION(4, 2, 56, 26, E, pc);
    EXPECT_LT(s, last) << E;
    EXPECT_GT(s, 0.0f) << E;
    last = s;
  }
  EXPECT_EQ(con.str(), "");
}

TEST(Sigion, InvalidArgumentsAndNegativeResults) {
  const std::string line = " ERROR IN INPUT OF PARAMETERS OF FUNCTION SIGION\n";
  struct Case {
    float AP, ZP, AT, ZT, E;
  } invalid[] = {{4, 2, 2, 1, 100},       {4, 2, 56, 26, 0.5f}, {0.5f, 1, 56, 26, 100},
                 {241, 90, 56, 26, 3000}, {4, 2, 241, 94, 100}, {1, 0, 56, 26, 100}};
  for (const Case& c : invalid) {
    std::ostringstream con;
    Printer pc(&con);
    EXPECT_EQ(SIGION(c.AP, c.ZP, c.AT, c.ZT, c.E, pc), 0.0f);
    EXPECT_EQ(con.str(), line);
  }
  // A charge far too high for the mass makes both branches negative; the value is returned.
  for (float E : {20.0f, 5.0f}) {
    std::ostringstream con;
    Printer pc(&con);
    EXPECT_LT(SIGION(1, E > 10 ? 10.f : 3.f, 200, 80, E, pc), 0.0f) << E;
    EXPECT_EQ(con.str(), line);
  }
}

}  // namespace
}  // namespace velmo
