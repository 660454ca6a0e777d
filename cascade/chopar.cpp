#include "cascade/chopar.hpp"

#include <algorithm>
#include <cmath>

#include "base/errors.hpp"
#include "base/particles.hpp"
#include "base/stop.hpp"
#include "cascade/coalescence.hpp"
#include "cascade/context.hpp"
#include "cascade/emission_tallies.hpp"
#include "cascade/fermom.hpp"
#include "cascade/sigcol.hpp"
#include "cascade/treat.hpp"
#include "nucdata/coulomb.hpp"

namespace velmo {
using namespace velmo::literals;

namespace {

void set_radius(Particle& p) { p.r = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z); }

void move(Particle& p, float h) {
  p.x += p.px * h / p.p;
  p.y += p.py * h / p.p;
  p.z += p.pz * h / p.p;
  set_radius(p);
}

// Cosine between the position and the momentum.
float radial_cosine(const Particle& p) {
  return (p.x * p.px + p.y * p.py + p.z * p.pz) / (p.p * p.r);
}

}  // namespace

float boundary_distance(const ZoneModel& zm, const Particle& p, bool& inner) {
  inner = false;
  const int k = p.zone;
  const float rin = zm.rz(k - 1), rout = zm.rz(k);
  if (!(p.r > 1e-6f)) return rout;
  float c = radial_cosine(p);
  float perp2 = p.r * p.r * (1.0f - c * c);
  if (c < 0.0f) {
    float dd = rin * rin - perp2;
    if (dd > 0.0f) {
      inner = true;
      return -p.r * c - std::sqrt(dd);
    }
  }
  float dd = rout * rout - perp2;
  return dd > 0.0f ? -p.r * c + std::sqrt(dd) : 0.0f;
}

// The energy a turn's payment may miss the nucleus's recoil by, MeV, and the most Newton steps
// that may take it there.
constexpr double PAYMENT_TOLERANCE = 1e-4;
constexpr int PAYMENT_STEPS = 8;

bool pay_well_recoil(const CascadeContext& ctx, Particle& p, Vec3 before) {
  EventState& ev = ctx.ev;
  const RunParams& par = ctx.params;
  // The body that turns the particle is the nucleus less what is in flight: the particle itself
  // and those waiting on the stack (what the cascade emitted has left it).
  int in_flight = mass_number_s(p.type);
  for (int i = 1; i <= ev.NSTACK; ++i) in_flight += mass_number_s(ev.stack(i).type);
  const double a =
      par.AT + mass_number_s(par.IPROJ) - ev.cascade_neutrons() - ev.cascade_protons() - in_flight;
  if (!(a > 0.0)) return false;  // nothing to recoil: everything has left or is in flight
  const double inv_2m = 0.5 / (a * constants::AMU);
  // With u the direction after the turn and k the momentum kept along it, the nucleus has
  // K + k u - before (K what the turns gave so far): the change of its kinetic energy is
  // D(k) = c0 + c1 k + c2 k^2.  The particle keeps t(k) = sqrt(k^2 + m^2) - m with
  // f(k) = t(k) + D(k) - t0 = 0; f is convex and grows without bound.  The solution kept is the
  // one that continues the turn as made (k0, the momentum of t0): below k0 the largest, when that
  // turn takes energy from the particle (f(k0) > 0); above k0 the only one, when it gives some.
  // Newton's steps from k0 fall onto it where f rises at k0.  Where f falls at k0 and is
  // negative, they start instead from the larger root of the quadratic c2 k^2 + c1 k + c0 - t0
  // (f less the kinetic energy, negative at k0), where f is not negative and rises; where f falls
  // and is positive, no solution lies below k0.  A turn is taken once the payment meets the
  // recoil within the tolerance.  When it has no solution (the particle cannot pay at any
  // energy) or the steps do not reach it, the particle stays; so it does below the Fermi energy
  // of its zone, where it could never collide nor leave.
  const double kx = ev.KICKX, ky = ev.KICKY, kz = ev.KICKZ;
  const double inv_p = 1.0 / p.p;
  const double ux = p.px * inv_p, uy = p.py * inv_p, uz = p.pz * inv_p;
  const double gx = kx - before.x, gy = ky - before.y, gz = kz - before.z;
  const double c0 = (gx * gx + gy * gy + gz * gz - (kx * kx + ky * ky + kz * kz)) * inv_2m;
  const double c1 = 2.0 * (gx * ux + gy * uy + gz * uz) * inv_2m;
  const double c2 = (ux * ux + uy * uy + uz * uz) * inv_2m;
  const double m = p.mass, t0 = p.t;
  double k = std::sqrt(t0 * (t0 + 2.0 * m));
  double e = t0 + m;  // the total energy of momentum k
  const double f0 = c0 + k * (c1 + c2 * k);
  if (!(k + e * (c1 + 2.0 * c2 * k) > 0.0) && !(std::fabs(f0) < PAYMENT_TOLERANCE)) {  // f' e
    if (!(f0 < 0.0)) return false;
    k = (std::sqrt(c1 * c1 - 4.0 * c2 * (c0 - t0)) - c1) / (2.0 * c2);
    e = std::sqrt(k * k + m * m);
  }
  for (int step = 0;; ++step) {
    const double f = (e - m) + c0 + k * (c1 + c2 * k) - t0;
    if (std::fabs(f) < PAYMENT_TOLERANCE) break;
    if (step == PAYMENT_STEPS) return false;
    k -= f / (k / e + c1 + 2.0 * c2 * k);
    if (!(k > 0.0)) return false;
    e = std::sqrt(k * k + m * m);
  }
  const double t = e - m;
  const ZoneModel& zm = ctx.zone;
  const double floor = p.zone <= zm.NZONE ? zm.TF(p.type, p.zone) : 0.0;
  if (!(t > floor)) return false;
  p.px = static_cast<float>(k * ux);
  p.py = static_cast<float>(k * uy);
  p.pz = static_cast<float>(k * uz);
  p.p = static_cast<float>(k);
  p.t = static_cast<float>(t);
  p.e = p.mass + p.t;
  ev.KICKX += p.px - before.x;
  ev.KICKY += p.py - before.y;
  ev.KICKZ += p.pz - before.z;
  return true;
}

namespace {

// The turn itself; false when the reflection limit is exceeded.
bool turn(const CascadeContext& ctx, Particle& p, float tf_next, float tf_here, int next_zone) {
  float tn = p.t + tf_next - tf_here;
  float pn = std::sqrt((2.0f * p.mass + tn) * tn);
  float c = radial_cosine(p);
  float s = std::sqrt(std::fabs(1.0f - c * c)) * p.p / pn;
  float a = 0.0f;
  if (!(s < 1.0f)) {  // also when the particle cannot enter (tn < 0: s is not a number)
    ctx.ev.NREFL += 1.0f;
    ++ctx.casc.REFLTOT;
    if (ctx.ev.NREFL > ctx.zone.REFMAX) return false;
    a = -2.0f * p.p * c / p.r;
  } else {
    a = c == 0.0f ? 0.0f
                  : (c * pn * std::sqrt(std::fabs(1.0f - s * s)) / std::fabs(c) - p.p * c) / p.r;
    p.t = tn;
    p.p = pn;
    p.zone = next_zone;
  }
  p.e = p.mass + p.t;
  p.px += a * p.x;
  p.py += a * p.y;
  p.pz += a * p.z;
  return true;
}

}  // namespace

Turn cross_boundary(const CascadeContext& ctx, Particle& p, float tf_next, float tf_here,
                    int next_zone) {
  if (!ctx.fixed.model.uses(ModelPart::well_recoil))
    return turn(ctx, p, tf_next, tf_here, next_zone) ? Turn::done : Turn::too_many_reflections;
  const Particle was = p;
  const float reflections = ctx.ev.NREFL;
  if (!turn(ctx, p, tf_next, tf_here, next_zone)) return Turn::too_many_reflections;
  if (!pay_well_recoil(ctx, p, momentum(was))) {
    // Undone: neither the turn nor its reflection took place.
    if (ctx.ev.NREFL != reflections) {
      ctx.ev.NREFL = reflections;
      --ctx.casc.REFLTOT;
    }
    p = was;
    return Turn::stays;
  }
  return Turn::done;
}

double exit_transmission(const CascadeContext& ctx, int z, int a, float mass, float t) {
  if (z == 0) return 1.0;
  const EventState& ev = ctx.ev;
  const RunParams& par = ctx.params;
  // The residual nucleus it leaves: the compound nucleus less what the cascade emitted before.
  const double Z = par.ZT + charge_s(par.IPROJ) - ev.cascade_protons() - z;
  const double A =
      par.AT + mass_number_s(par.IPROJ) - ev.cascade_neutrons() - ev.cascade_protons() - a;
  const double M = A * constants::AMU;
  const double mu = mass * M / (mass + M);
  return coulomb_transmission(t, coulomb_barrier(z, Z, A), barrier_radius(z, A), mu);
}

double exit_transmission(const CascadeContext& ctx, const Particle& p) {
  if (p.type != 2 && p.type != 3) return 1.0;
  const bool alpha = p.type == 3;
  return exit_transmission(ctx, alpha ? 2 : 1, alpha ? 4 : 1, p.mass, p.t);
}

float surface_level(const CascadeContext& ctx, int t) {
  const ZoneModel& z = ctx.zone;
  const float fixed = z.TF(t, z.NZONE + 1);
  if (!ctx.fixed.model.uses(ModelPart::escape_levels)) return fixed;
  const EventState& ev = ctx.ev;
  const int n1 = ev.cascade_neutrons() + 1, n2 = ev.cascade_protons() + 1;
  // Beyond the table no particle can leave anyway (add_leaving stops the run).
  if (n1 > QBON_DIM || n2 > QBON_DIM) return fixed;
  return -ctx.nuc.QBON(n1, n2, t == 3 ? 6 : t);
}

float escape_cutoff(const CascadeContext& ctx, int t) {
  const ZoneModel& z = ctx.zone;
  if (!ctx.fixed.model.uses(ModelPart::escape_levels)) return z.BONCUT(t);
  return z.BONCUT(t) + z.TF(t, z.NZONE + 1) - surface_level(ctx, t);
}

void add_leaving(const CascadeContext& ctx, int k, float px, float py, float pz, float t) {
  EventState& ev = ctx.ev;
  ev.PXOUT += px;
  ev.PYOUT += py;
  ev.PZOUT += pz;
  ev.TOUT += t;
  const int n1 = ev.cascade_neutrons() + 1, n2 = ev.cascade_protons() + 1;
  // Beyond the separation-energy table the event could never pass TREAT1's limit anyway.
  if (n1 > QBON_DIM || n2 > QBON_DIM) stop_too_many_emitted(ctx, n1, n2);
  ev.BOUT += ctx.nuc.QBON(n1, n2, k);
}

namespace {

// The particle has crossed the surface: sums, tallies, counts.
Next escape(const CascadeContext& ctx) {
  EventState& ev = ctx.ev;
  Particle& p = ev.cur;
  add_leaving(ctx, p.type == 3 ? 6 : p.type, p.px, p.py, p.pz, p.t);
  const RunParams& par = ctx.params;
  if (par.ISTORE(0) == 1 && par.ISTORE(p.type) == 1 && ev.INTER != 0)
    MEMPRE(ctx, p.type, p.px, p.py, p.pz, p.t);
  if (p.type == 1)
    ++ev.NCASN;
  else if (p.type == 2)
    ++ev.NCASP;
  else
    ++ev.NCASA;
  return ev.NSTACK > 0 ? Next::from_stack : Next::cascade_ends;
}

}  // namespace

FlightResult CHOPAR(const CascadeContext& ctx) {
  EventState& ev = ctx.ev;
  Particle& p = ev.cur;
  const ZoneModel& zm = ctx.zone;
  const int n = zm.NZONE;
  const int ty = p.type;

  float tau = std::log(ctx.rng.RAN());  // optical depth still to go, counted up towards 0
  for (;;) {
    int k = p.zone;  // the zone does not change during the steps below
    if (k > n) {
      stop_run(ctx.console(), ctx.iout(), "zone index beyond the nucleus",
               "(1X,' INTPOP  FALSE  J1=',I4,' K=',I4)"_f, k, n);
    }
    bool inner = false;
    float d = boundary_distance(zm, p, inner);
    // Steps inside the zone: the particle's energy stays the same, and so do its cross-sections.
    const ZoneSigma zs = zone_sigma(ctx, k);
    do {
      float sigma = SIGCOL(ctx, k, zs);
      if (ev.KPART == 0) {
        stop_run(ctx.console(), ctx.iout(), "no collision partner",
                 "(1X,' ERROR IN CHOPAR: M=',I5,' MX=',I5,' L=',I5)"_f, p.type, ev.KPART, ev.KIND);
      }
      float lambda = 1.0f / (sigma * zm.DENZ(k));
      float h = std::min(d, lambda);
      d -= h;
      move(p, h);
      tau += h / lambda;
      if (tau >= 0.0f) {
        float back = (tau == 0.0f && d == 0.0f) ? 0.001f : lambda * tau;
        move(p, -back);
        FERMOM(ctx, k);
        return {Next::collision, false};
      }
    } while (std::fabs(d) > 0.0001f);

    if (inner || k + 1 <= n) {
      int next = inner ? k - 1 : k + 1;
      const Turn turn = cross_boundary(ctx, p, zm.TF(ty, next), zm.TF(ty, k), next);
      if (turn == Turn::too_many_reflections) return {Next::from_stack, true};
      if (turn == Turn::stays)
        return {ev.NSTACK > 0 ? Next::from_stack : Next::cascade_ends, false};
      continue;
    }
    // The outer surface.
    if ((ty == 1 || ty == 2) && ev.INTER != 0 && ctx.fixed.model.uses(ModelPart::coalescence) &&
        coalesce_at_surface(ctx))
      return {ev.NSTACK > 0 ? Next::from_stack : Next::cascade_ends, false};
    const float level = surface_level(ctx, ty);
    if (ctx.fixed.model.uses(ModelPart::escape_levels) && p.t + level - zm.TF(ty, n) <= 0.0f) {
      // Below the level of the nucleus it would leave: it stays, as below the cut-off.
      return {ev.NSTACK > 0 ? Next::from_stack : Next::cascade_ends, false};
    }
    const Turn turn = cross_boundary(ctx, p, level, zm.TF(ty, n), n + 1);
    if (turn == Turn::too_many_reflections) return {Next::from_stack, true};
    if (turn == Turn::stays) return {ev.NSTACK > 0 ? Next::from_stack : Next::cascade_ends, false};
    if (p.zone != n + 1) continue;
    if (ctx.fixed.model.uses(ModelPart::exit_barrier)) {
      const double T = exit_transmission(ctx, p);
      if (T >= 1.0 || ctx.rng.RAN() <= T) return {escape(ctx), false};
      // Held back by the barrier: the particle stays in the nucleus, its energy with it.
      return {ev.NSTACK > 0 ? Next::from_stack : Next::cascade_ends, false};
    }
    return {escape(ctx), false};
  }
}

}  // namespace velmo
