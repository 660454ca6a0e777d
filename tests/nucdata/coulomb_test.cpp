#include "nucdata/coulomb.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace velmo {
namespace {

// The WKB exponent 2/hbar int_R^{R/x} sqrt(2 mu (V R/r - E)) dr, integrated numerically: the
// substitution r = R/x - (R/x - R) s^2 keeps the integrand smooth at the outer turning point.
double wkb_exponent(double E, double V, double R, double mu) {
  const double x = E / V, ro = R / x;
  const int n = 200000;
  double sum = 0;
  for (int i = 0; i < n; ++i) {
    const double s = (i + 0.5) / n;
    const double r = ro - (ro - R) * s * s;
    const double drds = 2 * (ro - R) * s;
    sum += std::sqrt(2 * mu * std::max(0.0, V * R / r - E)) * drds / n;
  }
  return 2 * sum / HBARC_MEV_FM;
}

TEST(CoulombBarrier, HeightsAndRadii) {
  // p + Fe-56: 1.44 * 26 / (1.5 * 56^(1/3)) = 37.439 / 5.7389 = 6.524 MeV.
  EXPECT_NEAR(coulomb_barrier(1, 26, 56), 6.524, 0.002);
  // alpha + Pb-208: 2.88 * 82 / (1.5 * 5.925 + 1.2) = 236.15 / 10.088 = 23.41 MeV.
  EXPECT_NEAR(coulomb_barrier(2, 82, 208), 23.41, 0.02);
  EXPECT_EQ(coulomb_barrier(0, 26, 56), 0.0);
  EXPECT_EQ(coulomb_barrier(1, 0, 56), 0.0);
}

TEST(CoulombBarrier, TransmissionIsTheWkbIntegralBelowTheBarrier) {
  const double mu = 938.27 * 55 / 56.0;  // a proton and Mn-55
  const double V = 6.5, R = 5.7;
  for (const double E : {0.5, 2.0, 4.0, 6.0, 6.45}) {
    const double T = coulomb_transmission(E, V, R, mu);
    EXPECT_NEAR(-std::log(T), wkb_exponent(E, V, R, mu), 1e-3 * wkb_exponent(E, V, R, mu))
        << "E = " << E;
  }
  // It rises towards the barrier, is 1 at and above it and 0 without kinetic energy.
  EXPECT_LT(coulomb_transmission(3.0, V, R, mu), coulomb_transmission(5.0, V, R, mu));
  EXPECT_EQ(coulomb_transmission(V, V, R, mu), 1.0);
  EXPECT_EQ(coulomb_transmission(20.0, V, R, mu), 1.0);
  EXPECT_EQ(coulomb_transmission(0.0, V, R, mu), 0.0);
  EXPECT_EQ(coulomb_transmission(-1.0, V, R, mu), 0.0);
}

}  // namespace
}  // namespace velmo
