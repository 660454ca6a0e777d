#include "evap/gamma.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace velmo {
namespace {

// The resonance exhausts 1.2 times the Thomas-Reiche-Kuhn sum 60 N Z / A mb MeV, and lies where
// photo-absorption peaks: about 18 MeV for iron, 13.5 MeV for lead, 21 MeV for aluminium.
TEST(GammaEmission, DipoleResonanceExhaustsTheSumRule) {
  struct Case {
    int Z, A;
    double peak_lo, peak_hi;
  };
  for (const Case c : {Case{26, 56, 17, 19.5}, Case{82, 208, 13, 14.5}, Case{13, 27, 20, 23}}) {
    const DipoleResonance r = dipole_resonance(c.Z, c.A);
    double sum = 0;
    const double h = 0.001;
    for (double e = h / 2; e < 400; e += h) sum += dipole_cross_section(r, e) * h;
    sum += r.peak_mb * r.width * r.width / 400;  // the tail beyond, peak width^2 / eps^2
    const double trk = 60.0 * (c.A - c.Z) * c.Z / c.A;
    EXPECT_NEAR(sum / trk, 1.2, 0.01) << c.A;
    EXPECT_GT(r.E0, c.peak_lo);
    EXPECT_LT(r.E0, c.peak_hi);
    // f = sigma / (3 (pi hbar c)^2 eps): 8.674e-8 / (mb MeV^2).
    EXPECT_NEAR(e1_strength(r, 10.0) / (8.674e-8 * dipole_cross_section(r, 10.0) / 10.0), 1.0,
                1e-4);
  }
}

}  // namespace
}  // namespace velmo
