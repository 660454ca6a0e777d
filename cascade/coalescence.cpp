#include "cascade/coalescence.hpp"

#include <algorithm>
#include <cmath>

#include "base/particles.hpp"
#include "cascade/chopar.hpp"
#include "cascade/context.hpp"
#include "cascade/emission_tallies.hpp"

namespace velmo {

double partners_within_reach(double nu, int k) {
  if (k <= 0) return 1.0;
  // 1 - P(fewer than k): sum of nu^j e^-nu / j! for j < k.
  double term = std::exp(-nu), below = 0.0;
  for (int j = 0; j < k; ++j) {
    below += term;
    term *= nu / (j + 1);
  }
  return std::max(0.0, 1.0 - below);
}

namespace {

struct Momentum {
  double x = 0, y = 0, z = 0;
  double norm() const { return std::sqrt(x * x + y * y + z * z); }
};

// A momentum drawn uniformly in the Fermi sphere of radius pf (three random numbers).
Momentum fermi_sea_momentum(Rng& rng, double pf) {
  const double p = pf * std::cbrt(static_cast<double>(rng.RAN()));
  const double c = 2.0 * rng.RAN() - 1.0;
  const double phi = constants::TWOPI * rng.RAN();
  const double s = std::sqrt(std::max(0.0, 1.0 - c * c));
  return {p * s * std::cos(phi), p * s * std::sin(phi), p * c};
}

// The cluster's partners besides the leading nucleon (of cascade type 1 neutron or 2 proton).
struct Partners {
  int n = 0, p = 0;
};
Partners partners_of(const ClusterKind& c, int leader) {
  const int n = c.a - c.z - (leader == 1 ? 1 : 0);
  const int p = c.z - (leader == 2 ? 1 : 0);
  return {n, p};
}

// Counts and tallies a cluster that left the cascade.
void count_cluster(const CascadeContext& ctx, const ClusterKind& c, const Momentum& q, float t) {
  EventState& ev = ctx.ev;
  const float px = static_cast<float>(q.x), py = static_cast<float>(q.y),
              pz = static_cast<float>(q.z);
  add_leaving(ctx, c.k, px, py, pz, t);
  switch (c.k) {
    case 3: ++ev.NCASD; break;
    case 4: ++ev.NCAST; break;
    case 5: ++ev.NCASH; break;
    default:
      if (ctx.params.ISTORE(0) == 1) MEMPRE(ctx, 3, px, py, pz, t);
      ++ev.NCASA;
  }
}

}  // namespace

void prepare_coalescence(const ZoneModel& zm, CoalescenceTable& t) {
  // Nucleons within reach: the half sphere of radius r inside the nucleus, at half the central
  // density.
  const double half_ball = constants::TWOPI / 3.0;
  const double rho_n = 0.5 * zm.FRACN * zm.DENZ(1), rho_p = 0.5 * zm.FRACP * zm.DENZ(1);
  for (int leader = 1; leader <= 2; ++leader)
    for (std::size_t i = 0; i < CLUSTER_KIND_COUNT; ++i) {
      const ClusterKind& c = CLUSTER_KINDS[i];
      const Partners need = partners_of(c, leader);
      const double volume = half_ball * c.radius * c.radius * c.radius;
      t.reach[leader - 1][i] = partners_within_reach(rho_n * volume, need.n) *
                               partners_within_reach(rho_p * volume, need.p);
    }
}

bool coalesce_at_surface(const CascadeContext& ctx) {
  EventState& ev = ctx.ev;
  const Particle& lead = ev.cur;
  const ZoneModel& zm = ctx.zone;
  const int n = zm.NZONE;
  const int ty = lead.type;
  // The energy the nucleon would have outside, and its separation energy now.
  const double t_out = lead.t + surface_level(ctx, ty) - zm.TF(ty, n);
  const int n1 = ev.cascade_neutrons() + 1, n2 = ev.cascade_protons() + 1;
  if (n1 + 4 > QBON_DIM || n2 + 4 > QBON_DIM) return false;
  const double s_lead = ctx.nuc.QBON(n1, n2, ty);
  // The partners' momenta fill the central Fermi sphere (the fast ones reach the surface).
  const double pf = zm.PF(1, 1), tf = zm.TF(1, 1);
  const double m = rest_mass_c(1);
  for (std::size_t i = 0; i < CLUSTER_KIND_COUNT; ++i) {
    const ClusterKind& c = CLUSTER_KINDS[i];
    const Partners need = partners_of(c, ty);
    if (!(ctx.rng.RAN() < ctx.coalescence.at(ty, i))) continue;
    // The partners' momenta, and the energy of the holes they leave.
    Momentum sum{lead.px, lead.py, lead.pz};
    Momentum partner[3];
    double holes = 0.0;
    const int k = need.n + need.p;
    for (int j = 0; j < k; ++j) {
      partner[j] = fermi_sea_momentum(ctx.rng, pf);
      const double p = partner[j].norm();
      holes += std::max(0.0, tf - (std::sqrt(p * p + m * m) - m));
      sum.x += partner[j].x;
      sum.y += partner[j].y;
      sum.z += partner[j].z;
    }
    const Momentum mean{sum.x / c.a, sum.y / c.a, sum.z / c.a};
    auto within = [&](const Momentum& q) {
      const Momentum d{q.x - mean.x, q.y - mean.y, q.z - mean.z};
      return d.norm() <= c.p0;
    };
    bool bound = within({lead.px, lead.py, lead.pz});
    for (int j = 0; j < k && bound; ++j) bound = within(partner[j]);
    if (!bound) continue;
    const double t = t_out - (ctx.nuc.QBON(n1, n2, c.k) - s_lead) - holes;
    if (!(t > 0.0)) continue;
    const float mass = rest_mass_c(c.a == 4 ? 3 : c.a == 3 ? 4 : 5);
    const float tc = static_cast<float>(t);
    if (ctx.fixed.model.uses(ModelPart::exit_barrier)) {
      const double T = exit_transmission(ctx, c.z, c.a, mass, tc);
      if (T < 1.0 && !(ctx.rng.RAN() <= T)) continue;
    }
    const double pc = std::sqrt(t * (t + 2.0 * mass));
    const double s = pc / sum.norm();
    count_cluster(ctx, c, {sum.x * s, sum.y * s, sum.z * s}, tc);
    ev.NHOLN += need.n;
    ev.NHOLP += need.p;
    return true;
  }
  return false;
}

}  // namespace velmo
