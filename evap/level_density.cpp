#include "evap/level_density.hpp"

#include <algorithm>
#include <cmath>

#include "nucdata/mass_table.hpp"

namespace velmo {

namespace {

// Myers and Swiatecki's liquid drop: volume, surface, Coulomb and Coulomb-exchange terms with
// the symmetry factor 1 - kappa I^2, and the mean pairing 11/sqrt(A).
constexpr double MS_VOLUME = 15.677, MS_SURFACE = 18.56, MS_KAPPA = 1.79, MS_COULOMB = 0.717,
                 MS_EXCHANGE = 1.21129, MS_PAIRING = 11.0;
// Mass excesses of the hydrogen atom and the neutron, MeV.
constexpr double HYDROGEN_EXCESS = 7.288971, NEUTRON_EXCESS = 8.071318;
// Koning, Hilaire and Goriely's global parameters of the back-shifted Fermi gas:
// atilde = alpha A + beta A^(2/3), gamma = gamma1 / A^(1/3).
constexpr double KHG_ALPHA = 0.0692559, KHG_BETA = 0.282769, KHG_GAMMA1 = 0.433090;

}  // namespace

double liquid_drop_mass_excess(int Z, int A) {
  const double a = A, z = Z, n = A - Z;
  const double I = (n - z) / a, sym = 1.0 - MS_KAPPA * I * I;
  const double a13 = std::cbrt(a);
  double binding = MS_VOLUME * a * sym - MS_SURFACE * a13 * a13 * sym - MS_COULOMB * z * z / a13 +
                   MS_EXCHANGE * z * z / a;
  if (Z % 2 == 0 && (A - Z) % 2 == 0) binding += MS_PAIRING / std::sqrt(a);
  if (Z % 2 == 1 && (A - Z) % 2 == 1) binding -= MS_PAIRING / std::sqrt(a);
  return z * HYDROGEN_EXCESS + n * NEUTRON_EXCESS - binding;
}

double shell_correction(int Z, int A) {
  const MassTable& t = experimental_mass_table();
  const int i = find_nuclide(t, Z, A);
  if (i == 0) return 0.0;
  return static_cast<double>(t.MTEXC(i)) - liquid_drop_mass_excess(Z, A);
}

LevelDensityParameters level_density_parameters(int Z, int A) {
  LevelDensityParameters p;
  p.A = A;
  const double a13 = std::cbrt(p.A);
  p.atilde = KHG_ALPHA * p.A + KHG_BETA * a13 * a13;
  p.gamma = KHG_GAMMA1 / a13;
  p.delta_w = shell_correction(Z, A);
  const bool even_z = Z % 2 == 0, even_n = (A - Z) % 2 == 0;
  p.chi = even_z && even_n ? 1 : (!even_z && !even_n ? -1 : 0);
  p.pairing = p.chi * 12.0 / std::sqrt(p.A);
  return p;
}

double level_density_a(const LevelDensityParameters& p, double ustar) {
  const double damp = ustar > 1e-6 ? (1.0 - std::exp(-p.gamma * ustar)) / ustar : p.gamma;
  return std::max(p.atilde * (1.0 + p.delta_w * damp), 0.01 * p.A);
}

double fermi_gas_density(double a, double ustar, double A, double atilde, double shift) {
  auto fg = [&](double u) {
    const double sigma2 = 0.01389 * std::pow(A, 5.0 / 3.0) / atilde * std::sqrt(a * u);
    return std::exp(2.0 * std::sqrt(a * u) - shift) /
           (12.0 * std::sqrt(2.0) * std::sqrt(sigma2) * std::pow(a, 0.25) * std::pow(u, 1.25));
  };
  if (ustar >= UX_MATCH) return fg(ustar);
  // d ln rho / dU of the Fermi gas at UX: sqrt(a/U) - 1.5/U.
  const double slope = std::max(std::sqrt(a / UX_MATCH) - 1.5 / UX_MATCH, 0.1);
  return fg(UX_MATCH) * std::exp((ustar - UX_MATCH) * slope);
}

}  // namespace velmo
