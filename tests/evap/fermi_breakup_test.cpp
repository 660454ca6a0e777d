#include "evap/fermi_breakup.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace velmo {
namespace {

// The channels of Li-6 drawn at two excitation energies, against the weights of the Fermi formula
// worked out by hand (AME2020 mass excesses in MeV: n 8.071318, p 7.288971, d 13.135723,
// t 14.949811, He-3 14.931219, He-4 2.424916, Li-6 14.086880; m = A u + excess,
// u = 931.494102 MeV; ħc = 197.32698 MeV fm; V = 4π/3 1.3^3 6 fm^3, so that
// c = V/(2πħc)^3 = 2.89715e-8 / MeV^3):
//   alpha + d      Q = 1.47376  g = 3  W = c g (m1 m2/(m1+m2))^1.5 (2π)^1.5/Γ(3/2) (E-Q)^0.5
//   t + He-3       Q = 15.79415 g = 4  (two fragments, as above)
//   alpha + p + n  Q = 3.69832  g = 4  W = c^2 g (m1 m2 m3/Σm)^1.5 (2π)^3/Γ(3) (E-Q)^2
// (every other channel opens above 21 MeV).
// At E* = 10 MeV: W = 0.198868, 0, 0.0074281 (probabilities 0.963993, 0, 0.036007).
// At E* = 18 MeV: W = 0.276868, 0.161037, 0.038260 (probabilities 0.581453, 0.338196, 0.080350).
TEST(FermiBreakUp, ChannelsOfLithium6MatchTheFermiFormula) {
  auto t = std::make_unique<FermiTables>();
  prepare_fermi_tables(*t);
  struct Case {
    double exc;
    double p[3];  // alpha + d, t + He-3, alpha + p + n
  } cases[] = {{10.0, {0.963993, 0.0, 0.036007}}, {18.0, {0.581453, 0.338196, 0.080350}}};
  constexpr int N = 200000;
  for (const Case& c : cases) {
    Rng rng;
    BreakUp b;
    long count[3] = {0, 0, 0};
    for (int i = 0; i < N; ++i) {
      fermi_break_up(*t, 3, 6, c.exc, rng, b);
      ASSERT_GT(b.n, 0);
      ASSERT_LE(b.n, 3);
      const int heaviest = t->fragments[static_cast<std::size_t>(b.frag[b.n - 1])].A;
      ++count[b.n == 3 ? 2 : heaviest == 4 ? 0 : 1];
    }
    for (int k = 0; k < 3; ++k) {
      const double sigma = std::sqrt(c.p[k] * (1.0 - c.p[k]) / N);
      EXPECT_NEAR(static_cast<double>(count[k]) / N, c.p[k], 4.0 * sigma + 1e-12)
          << "E* = " << c.exc << " MeV, channel " << k;
    }
  }
}

// Kinetic energies uniform in phase space: for three fragments the share of one fragment in the
// kinetic energy E, x = T_1/E, has the density ∝ sqrt(x (1 - x/x_max)) up to x_max = 1 - m_1/M
// (the two others' relative motion and the recoil each give a factor E^(1/2)); its mean is x_max/2
// (the density is symmetric about x_max/2), for the alpha of alpha + p + n: (1 - m_a/M)/2.
TEST(FermiBreakUp, ThreeFragmentsShareTheirEnergyAsPhaseSpaceDoes) {
  auto t = std::make_unique<FermiTables>();
  prepare_fermi_tables(*t);
  Rng rng;
  BreakUp b;
  constexpr int N = 100000;
  double sum = 0, sum2 = 0;
  int n = 0;
  double x_max = 0;
  for (int i = 0; n < N && i < 100 * N; ++i) {
    fermi_break_up(*t, 3, 6, 18.0, rng, b);
    if (b.n != 3) continue;
    double mass = 0, ta = 0, ma = 0;
    for (int k = 0; k < 3; ++k) {
      const FermiFragment& f = t->fragments[static_cast<std::size_t>(b.frag[k])];
      mass += f.mass;
      if (f.A != 4) continue;
      ma = f.mass;
      ta = (b.p[k][0] * b.p[k][0] + b.p[k][1] * b.p[k][1] + b.p[k][2] * b.p[k][2]) / (2.0 * ma);
    }
    x_max = 1.0 - ma / mass;
    const double x = ta / b.ekin;
    sum += x;
    sum2 += x * x;
    ++n;
  }
  ASSERT_EQ(n, N);
  const double mean = sum / n, sd = std::sqrt(sum2 / n - mean * mean);
  EXPECT_NEAR(mean, x_max / 2.0, 4.0 * sd / std::sqrt(n) + 1e-4);
}

}  // namespace
}  // namespace velmo
