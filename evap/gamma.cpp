#include "evap/gamma.hpp"

#include <cmath>
#include <numbers>

namespace velmo {

DipoleResonance dipole_resonance(int Z, int A) {
  DipoleResonance r;
  const double a = A, n = A - Z;
  r.E0 = 31.2 / std::cbrt(a) + 20.6 / std::pow(a, 1.0 / 6.0);
  r.width = 0.026 * std::pow(r.E0, 1.91);
  // The Lorentzian integrates to pi/2 peak width.
  r.peak_mb = 1.2 * 60.0 * n * Z / a / (std::numbers::pi / 2.0 * r.width);
  return r;
}

double dipole_cross_section(const DipoleResonance& r, double eps) {
  const double e2 = eps * eps, d = e2 - r.E0 * r.E0;
  return r.peak_mb * e2 * r.width * r.width / (d * d + e2 * r.width * r.width);
}

double e1_strength(const DipoleResonance& r, double eps) {
  // (pi hbar c)^2 in MeV^2 mb: hbar c = 197.327 MeV fm, 1 fm^2 = 10 mb.
  constexpr double hbarc = 197.327;
  const double pihc2 = std::numbers::pi * std::numbers::pi * hbarc * hbarc * 10.0;
  return eps > 0 ? dipole_cross_section(r, eps) / (3.0 * pihc2 * eps) : 0.0;
}

}  // namespace velmo
