/*
 * Computes Coulomb barrier heights as point-charge energy over a barrier radius, and the WKB
 * transmission below such a barrier. coulomb_barrier takes its radius from barrier_radius;
 * coulomb_transmission takes the radius from its caller.
 */
#include "nucdata/coulomb.hpp"

#include <cmath>

namespace velmo {

double barrier_radius(int z, double A) {
  const double r = 1.5 * std::cbrt(A);
  return z >= 2 ? r + 1.2 : r;
}

double coulomb_barrier(int z, double Z, double A) {
  if (z <= 0 || !(Z > 0.0) || !(A > 0.0)) return 0.0;
  return E2_MEV_FM * z * Z / barrier_radius(z, A);
}

double coulomb_transmission(double E, double V, double R, double mu) {
  if (!(E > 0.0)) return 0.0;
  if (!(V > 0.0) || E >= V) return 1.0;
  const double x = E / V, sx = std::sqrt(x);
  const double G =
      2.0 * std::sqrt(2.0 * mu * V) * R / HBARC_MEV_FM * (std::acos(sx) / sx - std::sqrt(1.0 - x));
  return std::exp(-G);
}

}  // namespace velmo
