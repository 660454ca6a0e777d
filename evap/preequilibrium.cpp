#include "evap/preequilibrium.hpp"

#include <algorithm>
#include <cmath>

#include "base/particles.hpp"
#include "cascade/chopar.hpp"
#include "cascade/emission_tallies.hpp"
#include "cascade/treat.hpp"

namespace velmo {

ExcitonState exciton_balance(const RunParams& p, const EventState& ev) {
  const int zp = charge_s(p.IPROJ), np = mass_number_s(p.IPROJ) - zp;
  return {np + ev.NHOLN - ev.cascade_neutrons(), zp + ev.NHOLP - ev.cascade_protons(),
          ev.NHOLN + ev.NHOLP};
}

ExcitonState excitons_after_cascade(const RunParams& p, const EventState& ev) {
  ExcitonState s = exciton_balance(p, ev);
  s.pn = std::max(s.pn, 0);
  s.pp = std::max(s.pp, 0);
  return s;
}

namespace exciton {

double level_density(double A) { return A / 15.0; }

double pauli_shift(int p, int h, double g) { return (p * p + h * h + p - 3.0 * h) / (4.0 * g); }

double matrix_element(double A, double E, int n) {
  const double e = E / std::max(n, 1) + 10.7;
  return (7.48 + 4.62e5 / (e * e * e)) / (A * A * A);
}

double transition_rate(double g, double E, int p, int h, double M2) {
  const double x = E - pauli_shift(p + 1, h + 1, g);
  if (!(x > 0.0)) return 0.0;
  return constants::TWOPI * M2 * g * g * g * x * x / (2.0 * (p + h + 1));
}

double emission_energy(const EmissionRate& r, double u1, double u2) {
  double w = u1 * r.total;
  int k = 0;
  while (k < EMISSION_NODES - 1 && w >= r.weight[k]) w -= r.weight[k++];
  // t with F(t) = q, q uniform in the stratum, from the stratum's mean within its edges (beyond
  // the table, whose strata only scale approximately, within [0, 1]).
  const int m = r.m;
  const double q = (k + u2) / EMISSION_NODES;
  double t = 0.0;
  if (m <= BETA_M_MAX) {
    const BetaStrata& st = BETA_STRATA.m[m];
    t = beta2_quantile(q, m, st.edge[k], st.edge[k + 1], st.mean[k]);
  } else {
    t = beta2_quantile(q, m, 0.0, 1.0, stratum_mean(m, k));
  }
  return t * r.xmax;
}

}  // namespace exciton

namespace {

// The nucleus the stage works on: its nucleons and protons.
struct Composite {
  int A = 0, Z = 0;
};

Composite composite(const RunParams& p, const EventState& ev) {
  const int zp = charge_s(p.IPROJ), ap = mass_number_s(p.IPROJ);
  const int z = static_cast<int>(p.ZT) + zp - ev.cascade_protons();
  const int a = static_cast<int>(p.AT) + ap - ev.cascade_neutrons() - ev.cascade_protons();
  return {a, z};
}

// The emitted nucleon of channel j (the cascade's type too) with energy eps in the residual's
// frame: its momentum there shares eps with the recoil; in the laboratory it moves with the
// residual's velocity besides.
void emit(const EventContext& ctx, int j, double eps) {
  EventState& ev = ctx.ev;
  const float m = rest_mass_c(j);
  const float M = ev.AMRES - m;
  const float mu = m * M / (m + M);
  const float q = std::sqrt(2.0f * mu * static_cast<float>(eps));
  const float c = 1.0f - 2.0f * ctx.rng.RAN();
  const float phi = constants::TWOPI * ctx.rng.RAN();
  const float sn = std::sqrt(std::max(0.0f, 1.0f - c * c));
  const float px = m * ev.VRX + q * sn * std::cos(phi);
  const float py = m * ev.VRY + q * sn * std::sin(phi);
  const float pz = m * ev.VRZ + q * c;
  const float t = std::sqrt(px * px + py * py + pz * pz + m * m) - m;
  add_leaving(ctx, j, px, py, pz, t);
  if (ctx.params.ISTORE(0) == 1) MEMPRE(ctx, j, px, py, pz, t);
  if (j == 1)
    ++ev.NCASN;
  else
    ++ev.NCASP;
  TREAT1(ctx);
  ev.EXC = std::max(ev.EXC, 0.0f);
}

}  // namespace

void PREEQ(const EventContext& ctx) {
  EventState& ev = ctx.ev;
  const RunParams& par = ctx.params;
  const NucData& nd = ctx.nuc;
  const double inv_de = 1.0 / ctx.evap.DE;  // the bins are halves of an MeV: exact
  for (;;) {
    // The event's counts hold the state: a nucleon that leaves is one particle less, a collision
    // of the stage one hole more and the particle struck out of the sea.
    const ExcitonState s = excitons_after_cascade(par, ev);
    const Composite c = composite(par, ev);
    const double E = ev.EXC;
    const double g = exciton::level_density(c.A);
    if (!(E > 0.0) || c.A < 2 || static_cast<double>(s.n()) * s.n() >= 2.0 * g * E) return;
    exciton::EmissionRate rate[3];
    for (int j = 1; j <= 2; ++j) {
      // One more nucleon must stay within the limit of TREAT1 and the nuclei of the tables.
      const int next = (j == 1 ? ev.IREMN : ev.IREMZ) + 1;
      if (next < REMOVED_LIMIT && next <= (j == 1 ? nd.NA : nd.NZ)) {
        const double U = E - nd.QBON(ev.IREMN, ev.IREMZ, j);
        const double gj = (j == 1 ? c.A - c.Z : c.Z) / 15.0;
        rate[j] =
            exciton::emission_rate(E, U, j == 1 ? s.pn : s.pp, s.p(), s.h, g, gj, [&](double eps) {
              return ctx.evap.PRESIG(std::clamp(static_cast<int>(eps * inv_de) + 1, 1, NINV), j);
            });
      }
    }
    const double up =
        exciton::transition_rate(g, E, s.p(), s.h, exciton::matrix_element(c.A, E, s.n()));
    const double total = rate[1].total + rate[2].total + up;
    if (!(total > 0.0)) return;
    double u = ctx.rng.RAN() * total;
    if (u >= rate[1].total + rate[2].total) {
      // A collision adds a particle-hole pair, of protons with the nucleus's share of them.
      if (ctx.rng.RAN() * c.A < c.Z)
        ++ev.NHOLP;
      else
        ++ev.NHOLN;
      continue;
    }
    const int j = u < rate[1].total ? 1 : 2;
    const double u1 = ctx.rng.RAN(), u2 = ctx.rng.RAN();
    emit(ctx, j, exciton::emission_energy(rate[j], u1, u2));
  }
}

}  // namespace velmo
