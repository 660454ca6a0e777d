// The improved model's pre-equilibrium stage between the cascade and the evaporation: the
// excitons (particles above the Fermi sea and holes in it) that the cascade leaves in the
// residual nucleus evolve towards equilibrium by two-body collisions, and neutrons and protons
// leave on the way (a closed-form exciton model, never coming back).
#pragma once

#include <cmath>

#include "base/params.hpp"
#include "cascade/event_state.hpp"
#include "evap/evaporation.hpp"

namespace velmo {

// Particles by kind and holes of the residual nucleus.
struct ExcitonState {
  int pn = 0, pp = 0;  // neutron and proton particles
  int h = 0;           // holes
  int p() const { return pn + pp; }
  int n() const { return pn + pp + h; }
};

// The excitons the cascade leaves: the projectile's nucleons and those it struck out of the sea,
// less those that left.  Unclamped (for tests); `excitons_after_cascade` clamps at zero.
ExcitonState exciton_balance(const RunParams& p, const EventState& ev);
ExcitonState excitons_after_cascade(const RunParams& p, const EventState& ev);

namespace exciton {

// Single-particle level density g = A/15 per MeV.
double level_density(double A);
// The Pauli-blocking energy of p particles and h holes in a sea of spacing 1/g.
double pauli_shift(int p, int h, double g);
// The squared average matrix element of the residual interaction, MeV^2, for a nucleon-induced
// state of n excitons at excitation E in a nucleus of A nucleons.
double matrix_element(double A, double E, int n);
// hbar times the rate of the collisions that add a particle-hole pair, MeV.
double transition_rate(double g, double E, int p, int h, double M2);

// The emission of a nucleon of kind j from a state of n = p + h excitons at excitation E, pj of
// the particles of its kind, with U = E less its separation energy.  With eps = x t (x the energy
// left above the Pauli energy of the state left behind) the rate is
//   hbar lambda_j = W pj (n - 1) / (gj y^(n-1)) x^n / (n (n - 1)) < sigma(x T) >,
// y = E less the Pauli energy of the state, W the Weisskopf unit, sigma the channel's inverse
// cross-section with its spin-and-mass factor (in the units of SIGINV / (e DE)) and T following
// the density n (n - 1) t (1 - t)^(n-2), a beta density of parameters 2 and m = n - 1: the
// emission spectrum sigma(eps) eps (x - eps)^(n-2).  The mean over T is taken over EMISSION_NODES
// strata of equal probability, each at its mean, so that it stays accurate however many excitons
// the state has (the spectrum then lies within a few x / n of zero).
inline constexpr int EMISSION_NODES = 8;
struct EmissionRate {
  double total = 0;                    // hbar lambda_j, MeV
  double xmax = 0;                     // x, the highest emission energy
  int m = 0;                           // n - 1
  double weight[EMISSION_NODES] = {};  // the strata's shares of the total
};

// The strata of the beta densities of parameters 2 and m, m = 1..BETA_M_MAX: their edges (the
// quantiles k / EMISSION_NODES) and the means of t within them, so that the mean over the strata
// is exact for a cross-section linear in the energy.  Beyond BETA_M_MAX they scale as 1/m.
inline constexpr int BETA_M_MAX = 255;
struct BetaStrata {
  double edge[EMISSION_NODES + 1] = {};
  double mean[EMISSION_NODES] = {};
};
constexpr double integer_power(double x, int k) {
  double r = 1.0;
  for (; k > 0; k >>= 1, x *= x)
    if (k & 1) r *= x;
  return r;
}
// The distribution function of the beta density of parameters 2 and m, 1 - (1 - t)^m (1 + m t).
constexpr double beta2_cdf(double t, int m) {
  return 1.0 - integer_power(1.0 - t, m) * (1.0 + m * t);
}
// That of parameters 3 and m, 1 - (1 - t)^m (1 + m t + m (m + 1) t^2 / 2).
constexpr double beta3_cdf(double t, int m) {
  return 1.0 - integer_power(1.0 - t, m) * (1.0 + m * t + 0.5 * m * (m + 1.0) * t * t);
}
// The quantile q: Newton's steps from t, kept within the bracket [lo, hi] that holds it.
constexpr double beta2_quantile(double q, int m, double lo = 0.0, double hi = 1.0, double t = 0.5) {
  for (int i = 0; i < 100; ++i) {
    const double left = integer_power(1.0 - t, m - 1);
    const double f = 1.0 - left * (1.0 - t) * (1.0 + m * t) - q;
    (f < 0.0 ? lo : hi) = t;
    const double slope = m * (m + 1.0) * t * left;
    double next = slope > 1e-200 ? t - f / slope : 0.5 * (lo + hi);
    if (!(next > lo && next < hi)) next = 0.5 * (lo + hi);
    const double step = next > t ? next - t : t - next;
    t = next;
    if (step <= 1e-15) break;
  }
  return t;
}
struct BetaTable {
  BetaStrata m[BETA_M_MAX + 1];
};
constexpr BetaTable make_beta_table() {
  BetaTable t{};
  for (int m = 1; m <= BETA_M_MAX; ++m) {
    BetaStrata& s = t.m[m];
    for (int k = 1; k < EMISSION_NODES; ++k)
      s.edge[k] = beta2_quantile(double(k) / EMISSION_NODES, m);
    s.edge[EMISSION_NODES] = 1.0;
    // The mean of t over a stratum: 2 / (m + 2) times the beta(3, m) probability of it.
    for (int k = 0; k < EMISSION_NODES; ++k)
      s.mean[k] = EMISSION_NODES * 2.0 / (m + 2.0) *
                  (beta3_cdf(s.edge[k + 1], m) - beta3_cdf(s.edge[k], m));
  }
  return t;
}
inline constexpr BetaTable BETA_STRATA = make_beta_table();

// The mean of t over stratum k for m = n - 1.
inline double stratum_mean(int m, int k) {
  if (m <= BETA_M_MAX) return BETA_STRATA.m[m].mean[k];
  return BETA_STRATA.m[BETA_M_MAX].mean[k] * BETA_M_MAX / m;
}

template <class Sigma>
EmissionRate emission_rate(double E, double U, int pj, int p, int h, double g, double gj,
                           Sigma sigma);

// The emission energy of a nucleon whose rate is r: a stratum by its share, then t within it from
// the beta density (u1, u2 uniform in [0, 1)).
double emission_energy(const EmissionRate& r, double u1, double u2);

}  // namespace exciton

// After TREAT1, before the evaporation: runs the stage on the event's residual nucleus; each
// nucleon that leaves counts as one of the cascade's and the residual is recomputed.
void PREEQ(const EventContext& ctx);

// ---- template definitions ----

template <class Sigma>
exciton::EmissionRate exciton::emission_rate(double E, double U, int pj, int p, int h, double g,
                                             double gj, Sigma sigma) {
  EmissionRate r;
  const int n = p + h;
  if (pj < 1 || n < 2 || !(gj > 0.0)) return r;
  const double y = E - pauli_shift(p, h, g);
  const double x = U - pauli_shift(p - 1, h, g);
  if (!(y > 0.0) || !(x > 0.0)) return r;
  r.xmax = x;
  r.m = n - 1;
  // omega(p - 1, h, U - eps) / omega(p, h, E) of the two-component densities, integrated.
  const double scale = WEISSKOPF_UNIT * pj / (gj * n) * integer_power(x / y, n - 1) * x /
                       static_cast<double>(EMISSION_NODES);
  const double* mean = r.m <= BETA_M_MAX ? BETA_STRATA.m[r.m].mean : nullptr;
  for (int k = 0; k < EMISSION_NODES; ++k) {
    r.weight[k] = scale * sigma(x * (mean ? mean[k] : stratum_mean(r.m, k)));
    r.total += r.weight[k];
  }
  return r;
}

}  // namespace velmo
