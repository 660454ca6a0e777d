#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "evap/preequilibrium.hpp"

namespace velmo {
namespace {

struct State {
  int pj, p, h;
  double g, E, U;
};
constexpr double kG = 56.0 / 15.0, kGj = 30.0 / 15.0;

// The emission rate is the integral of the state densities left behind: with an inverse
// cross-section sigma(eps) = c eps^k, the integral of c eps^(k+1) (x - eps)^(n-2) over 0..x is
// c x^(n+k) (k+1)! (n-2)! / (n+k)!, so hbar lambda = W pj (n - 1) / (gj y^(n-1)) times it, with
// y = E less the Pauli energy (p^2 + h^2 + p - 3h) / (4g) of the state and x = U less that of the
// state left behind.  A cross-section constant or linear in the energy is integrated exactly, a
// quadratic one to 4 %, however many excitons.
TEST(Preequilibrium, EmissionRateIsTheIntegralOfTheStateDensities) {
  const double c = 1500.0;
  for (const State s :
       {State{2, 2, 1, kG, 21.9, 14.2}, State{1, 2, 2, kG, 21.9, 14.2},
        State{2, 3, 2, kG, 21.9, 14.2}, State{3, 4, 3, kG, 21.9, 14.2}, State{4, 6, 6, kG, 40, 30},
        State{10, 20, 19, 100, 1000, 900}, State{40, 80, 79, 100, 1000, 900}}) {
    const int n = s.p + s.h;
    SCOPED_TRACE(n);
    auto pauli = [&](int p, int h) { return (p * p + h * h + p - 3.0 * h) / (4 * s.g); };
    const double y = s.E - pauli(s.p, s.h), x = s.U - pauli(s.p - 1, s.h);
    const double front = WEISSKOPF_UNIT * c * s.pj * (n - 1) / kGj;
    double factorial[3] = {1, 1, 2};
    for (int k : {0, 1, 2}) {
      const exciton::EmissionRate r = exciton::emission_rate(
          s.E, s.U, s.pj, s.p, s.h, s.g, kGj, [&](double eps) { return c * std::pow(eps, k); });
      EXPECT_NEAR(r.xmax, x, 1e-9 * x);
      double beta = factorial[k] * (k + 1);  // (k+1)! (n-2)! / (n+k)!
      for (int i = n - 1; i <= n + k; ++i) beta /= i;
      const double rate = front * std::pow(x / y, n - 1) * std::pow(x, k + 1) * beta;
      EXPECT_NEAR(r.total, rate, (k < 2 ? 1e-9 : 0.04) * rate) << "k = " << k;
    }
  }
}

// The emission energies follow the spectrum eps (x - eps)^(n-2) of a constant cross-section, a
// beta density of mean 2 x / (n + 1), for states within the strata's table and beyond it.
TEST(Preequilibrium, EmissionEnergiesFollowTheSpectrum) {
  for (const int n : {2, 3, 5, 12, 60, 400}) {
    SCOPED_TRACE(n);
    const int p = (n + 1) / 2, h = n - p;
    const exciton::EmissionRate r =
        exciton::emission_rate(1000.0, 900.0, p, p, h, 1000.0, 2.0, [](double) { return 1.0; });
    ASSERT_GT(r.total, 0.0);
    // Uniform numbers spread evenly over the square, so that the mean has no sampling error to
    // speak of.
    constexpr int N = 40000;
    double sum = 0.0, top = 0.0;
    for (int i = 0; i < N; ++i) {
      const double u1 = (i + 0.5) / N, u2 = std::fmod(i * 0.6180339887498949, 1.0);
      const double e = exciton::emission_energy(r, u1, u2);
      ASSERT_GE(e, 0.0);
      ASSERT_LE(e, r.xmax);
      sum += e;
      top = std::max(top, e);
    }
    const double mean = 2.0 * r.xmax / (n + 1);
    EXPECT_NEAR(sum / N, mean, 0.003 * mean);
    EXPECT_GT(top, std::min(3.0 * mean, 0.95 * r.xmax));  // the tail is reached
  }
}

// No particle of the channel's kind, a single exciton, or no energy beyond the Pauli energies:
// nothing is emitted.
TEST(Preequilibrium, ClosedChannelsEmitNothing) {
  auto sigma = [](double) { return 1000.0; };
  EXPECT_EQ(exciton::emission_rate(20, 12, 0, 2, 1, kG, kGj, sigma).total, 0.0);
  EXPECT_EQ(exciton::emission_rate(20, 12, 1, 1, 0, kG, kGj, sigma).total, 0.0);
  EXPECT_EQ(exciton::emission_rate(20, -0.5, 2, 2, 1, kG, kGj, sigma).total, 0.0);
  // Ten particles and nine holes block 41 / g = 11 MeV: nothing is left at 7 MeV.
  EXPECT_EQ(exciton::emission_rate(7, 5, 5, 10, 9, kG, kGj, sigma).total, 0.0);
}

}  // namespace
}  // namespace velmo
