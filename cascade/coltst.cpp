#include "cascade/coltst.hpp"

#include <algorithm>
#include <cmath>

#include "cascade/chopar.hpp"
#include "cascade/context.hpp"
#include "cascade/memin.hpp"

namespace velmo {

namespace {

// A rejected interaction: the current particle flies on, a broken alpha is restored.
Next reject(const CascadeContext& ctx) {
  if (ctx.ev.IBRK == 1) MEMDEC(ctx, 2);
  return Next::flies_on;
}

// A slow proton of lab energy T tunnels through the Coulomb barrier (one random number, drawn
// only when its energy outside the nucleus is positive).
bool tunnels(const CascadeContext& ctx, float T) {
  const ZoneModel& z = ctx.zone;
  const int k = ctx.ev.cur.zone, out = z.NZONE + 1;
  const float V = z.BONCUT(2) + z.TF(2, out);
  const float num = T - z.TF(2, k) + surface_level(ctx, 2);
  if (!(num > 0.0f)) return false;
  // A slow proton has x <= 1; rounding at the threshold itself may give a hair above it.
  const float x = std::min(num / V, 1.0f);
  const float u = ctx.rng.RAN();
  const float sx = std::sqrt(x);
  const float P =
      std::exp(-(2.0f * z.RC * std::sqrt(V) / 4.5f) * (std::acos(sx) / sx - std::sqrt(1.0f - x)));
  return u <= P;
}

// An accepted collision has taken its partner (cascade type t) out of the Fermi sea: one hole, or
// four for an alpha cluster.  The pre-equilibrium stage counts the excitons the cascade leaves.
void count_holes(EventState& ev, int t) {
  if (t == 1 || t == 3) ev.NHOLN += t == 1 ? 1 : 2;
  if (t == 2 || t == 3) ev.NHOLP += t == 2 ? 1 : 2;
}

}  // namespace

Vec3 lab_momentum(const CollisionWork& w, int sign) {
  const float d = w.B2 > 0.0f ? (w.GAMMA - 1.0f) * w.BPS / w.B2 : 0.0f;
  if (sign > 0) return w.PSTARP + (d + w.G1) * w.BETA;
  return -w.PSTARP + (w.G2 - d) * w.BETA;
}

float energy_bound(const CascadeContext& ctx, int t) {
  const RunParams& par = ctx.params;
  const ZoneModel& z = ctx.zone;
  if (t != 1 && t != 2) return 0.0f;
  if (t == par.IPROJ) return par.T0;
  // The energy brought in, minus what it costs to take this nucleon out of the compound nucleus.
  return par.T0 + z.BPROJ - (t == 1 ? z.QN : z.QP);
}

bool limitation_rules(const CascadeContext& ctx, int sign, float T, float m, int type) {
  const ZoneModel& z = ctx.zone;
  const Particle& cur = ctx.ev.cur;
  const int k = cur.zone, out = z.NZONE + 1;
  if (type != 3 && energy_bound(ctx, type) < z.TF(type, out) - z.TF(type, k) + T) return false;
  const float tout =
      T - z.TF(type, k) + (k < z.NZONE ? z.TF(type, k + 1) : surface_level(ctx, type));
  if (tout >= 0.0f) {
    const Vec3 p = lab_momentum(ctx.coll.w, sign);
    if (std::sqrt(tout * (tout + 2.0f * m)) * z.RZ(k) < norm(cross(position(cur), p))) {
      ++ctx.coll.LIMIT;
      return false;
    }
  }
  return true;
}

bool SETOUT(const CascadeContext& ctx, int dest, int sign, float T, float m, int type) {
  if (ctx.fixed.IMOM != 0 && !limitation_rules(ctx, sign, T, m, type)) return false;
  const Vec3 p = lab_momentum(ctx.coll.w, sign);
  Particle& cur = ctx.ev.cur;
  Particle& d = dest == 0 ? cur : ctx.coll.SEC;
  d.px = p.x;
  d.py = p.y;
  d.pz = p.z;
  d.p = norm(p);
  d.mass = m;
  d.t = T;
  d.e = m + T;
  d.type = type;
  if (dest != 0) {
    d.x = cur.x;
    d.y = cur.y;
    d.z = cur.z;
    d.r = cur.r;
    d.zone = cur.zone;
  }
  return true;
}

Next COLTST(const CascadeContext& ctx, float T1, float T2) {
  EventState& ev = ctx.ev;
  const ZoneModel& z = ctx.zone;
  const CollisionWork& w = ctx.coll.w;
  const int t1 = ev.cur.type, t2 = w.KT2, k = ev.cur.zone;
  const float m1 = ev.cur.mass, m2 = w.AM2;
  const bool imom = ctx.fixed.IMOM != 0;

  if (T1 < z.TF(t1, k) || T2 < z.TF(t2, k)) {
    ++ctx.coll.PAULI;
    return reject(ctx);
  }
  const float C1 = escape_cutoff(ctx, t1) + z.TF(t1, k);
  const float C2 = escape_cutoff(ctx, t2) + z.TF(t2, k);
  const bool fast1 = T1 > C1 || (t1 == 2 && tunnels(ctx, T1));
  const bool fast2 = T2 > C2 || (t2 == 2 && tunnels(ctx, T2));

  if (fast1 && fast2) {
    if (imom && !limitation_rules(ctx, -1, T2, m2, t2)) return reject(ctx);
    if (!SETOUT(ctx, 0, +1, T1, m1, t1)) return reject(ctx);
    if (!SETOUT(ctx, 1, -1, T2, m2, t2)) return reject(ctx);
    MEMIN(ctx);
    count_holes(ev, t2);
    ev.INTER = 1;
    return Next::interacted;
  }
  if (fast1) {
    if (imom && !limitation_rules(ctx, -1, T2, m2, t2)) return reject(ctx);
    if (!SETOUT(ctx, 0, +1, T1, m1, t1)) return reject(ctx);
    count_holes(ev, t2);
    ev.INTER = 1;
    return Next::interacted;
  }
  if (fast2) {
    if (imom && !limitation_rules(ctx, +1, T1, m1, t1)) return reject(ctx);
    if (!SETOUT(ctx, 0, -1, T2, m2, t2)) return reject(ctx);
    count_holes(ev, t2);
    ev.INTER = 1;
    return Next::interacted;
  }
  if (imom && (!limitation_rules(ctx, +1, T1, m1, t1) || !limitation_rules(ctx, -1, T2, m2, t2)))
    return reject(ctx);
  count_holes(ev, t2);
  if (ev.NSTACK > 0) return Next::from_stack;
  ev.INTER = 1;
  return Next::cascade_ends;
}

}  // namespace velmo
