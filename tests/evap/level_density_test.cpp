#include "evap/level_density.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace velmo {
namespace {

// Shell corrections: the measured mass less the liquid drop.  Doubly magic nuclei lie far below
// the drop (Pb-208 by about 10 MeV, Ni-56 by about 6), mid-shell ones near or above it.
TEST(LevelDensity, ShellCorrectionsOfMagicAndMidShellNuclei) {
  EXPECT_LT(shell_correction(82, 208), -8.0);
  EXPECT_GT(shell_correction(82, 208), -14.0);
  EXPECT_LT(shell_correction(28, 56), -4.0);
  EXPECT_GT(shell_correction(50, 120), -2.0);
  EXPECT_LT(std::fabs(shell_correction(26, 56)), 3.0);
  // The liquid drop itself: Fe-56 is bound by 492.3 MeV, its mass excess -60.6 MeV.
  EXPECT_NEAR(liquid_drop_mass_excess(26, 56), -60.61 + 2.15, 0.1);
  EXPECT_EQ(shell_correction(26, 90), 0.0);  // not measured
}

TEST(LevelDensity, PairingClassesAndParameters) {
  struct Case {
    int Z, A, chi;
  };
  for (const Case c : {Case{26, 56, 1}, Case{25, 56, -1}, Case{26, 57, 0}, Case{25, 55, 0}}) {
    const LevelDensityParameters p = level_density_parameters(c.Z, c.A);
    EXPECT_EQ(p.chi, c.chi) << c.Z << " " << c.A;
    EXPECT_NEAR(p.pairing, c.chi * 12.0 / std::sqrt(c.A), 1e-12);
    // atilde near A/7 for iron, gamma = 0.433/A^(1/3).
    EXPECT_NEAR(p.atilde, c.A / 7.0, 0.6);
    EXPECT_NEAR(p.gamma * std::cbrt(c.A), 0.43309, 1e-5);
  }
}

// The energy-dependent parameter: the full shell effect at the ground state, none far above it.
TEST(LevelDensity, ShellEffectDampedWithExcitation) {
  const LevelDensityParameters pb = level_density_parameters(82, 208);
  EXPECT_NEAR(level_density_a(pb, 0.0), pb.atilde * (1 + pb.gamma * pb.delta_w), 1e-9);
  EXPECT_LT(level_density_a(pb, 5.0), level_density_a(pb, 20.0));
  EXPECT_NEAR(level_density_a(pb, 300.0), pb.atilde * (1 + pb.delta_w / 300.0), 1e-6);
  EXPECT_GE(level_density_a(pb, 0.0), 0.01 * 208);
}

// The Fermi gas: its logarithmic slope is the inverse temperature sqrt(a/U) - 1.5/U (derivative
// taken numerically here); below the matching energy the constant temperature form continues it
// with the same value and slope.
TEST(LevelDensity, FermiGasSlopeAndConstantTemperatureJoin) {
  const double a = 7.0, A = 56, at = 8.0;
  for (const double U : {4.0, 10.0, 40.0}) {
    const double h = 1e-4;
    const double slope = (std::log(fermi_gas_density(a, U + h, A, at)) -
                          std::log(fermi_gas_density(a, U - h, A, at))) /
                         (2 * h);
    EXPECT_NEAR(slope, std::sqrt(a / U) - 1.5 / U, 1e-5) << U;
  }
  const double below = fermi_gas_density(a, UX_MATCH - 1e-7, A, at);
  const double above = fermi_gas_density(a, UX_MATCH + 1e-7, A, at);
  EXPECT_NEAR(below / above, 1.0, 1e-5);
  const double ct = std::log(fermi_gas_density(a, 1.0, A, at) / fermi_gas_density(a, 0.0, A, at));
  EXPECT_NEAR(ct, std::sqrt(a / UX_MATCH) - 1.5 / UX_MATCH, 1e-9);  // constant temperature
  EXPECT_GT(fermi_gas_density(a, -1.0, A, at), 0.0);
  // The common factor exp(-shift) only scales.
  EXPECT_NEAR(fermi_gas_density(a, 10.0, A, at, 3.0) / fermi_gas_density(a, 10.0, A, at),
              std::exp(-3.0), 1e-12);
}

}  // namespace
}  // namespace velmo
