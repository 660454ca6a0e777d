#include "cascade/fermom.hpp"

#include <algorithm>
#include <cmath>

#include "base/particles.hpp"
#include "cascade/context.hpp"
#include "cascade/memin.hpp"
#include "cascade/sigcol.hpp"

namespace velmo {

namespace {

// The cross-section of the collision kind at the energy T of the current particle.
float kind_sigma(int kind, float falpha, float T) {
  switch (kind) {
    case 1: return sigma_unlike(T);
    case 2: return sigma_like(T);
    case 3: return 0.1f * falpha * SIGALF(2, T);
    case 4: return 0.1f * SIGALF(2, T / 4.0f);
    case 7: return 0.1f * std::max(0.0f, SIGALF(1, T / 4.0f) - SIGALF(2, T / 4.0f));
    default: return 0.0f;
  }
}

// q^n for the acceptance of the partner momentum: 2 nucleons, 8 alpha clusters, 6 mass-3.
float power(float q, int kpart) {
  float q2 = q * q;
  if (kpart == 3) return q2 * q2 * q2 * q2;
  if (kpart == 4) return q2 * q2 * q2;
  return q2;
}

}  // namespace

void FERMOM(const CascadeContext& ctx, int k) {
  EventState& ev = ctx.ev;
  Particle& cur = ev.cur;
  Rng& rng = ctx.rng;
  const float m = cur.mass;
  const int kind = ev.KIND;
  const float falpha = ctx.zone.FALPHA;

  // Target of the running sum over directions.
  float sstar = 0.0f;
  if (kind != 6) {
    float sref = kind_sigma(kind, falpha, cur.t);
    float u = rng.RAN();
    if (u >= 1.0f) u = 0.99999f;
    sstar = std::floor(10.0f * u + 1.0f) * sref;
  }

  // Magnitude of the partner momentum.
  const float pf = ctx.zone.PF(ev.KPART, k);
  const float pfn = power(pf, ev.KPART);
  float q = 0.0f;
  for (;;) {
    float u1 = rng.RAN();
    float u2 = rng.RAN();
    q = u1 * pf;
    if (power(q, ev.KPART) >= u2 * pfn) break;
  }

  // Direction: at most 15 tries; the last one stands when none is accepted.  What does not
  // change between tries is computed once (the same operations, so the same values).
  const float m2 = rest_mass_c(ev.KPART);
  const float e2 = std::sqrt(q * q + m2 * m2);  // the partner's total energy
  const float v1 = cur.p / m;                   // the current particle's velocity
  const float e2e = e2 * cur.e;
  const float v1x = cur.px / m, v1y = cur.py / m, v1z = cur.pz / m;
  const float cpx = cur.px, cpy = cur.py, cpz = cur.pz;
  float px2 = 0.0f, py2 = 0.0f, pz2 = 0.0f;
  float sum = 0.0f;
  for (int attempt = 1; attempt <= 15; ++attempt) {
    float c = 1.0f - 2.0f * rng.RAN();
    float phi = constants::TWOPI * rng.RAN();
    float sn = std::sqrt(std::fabs(1.0f - c * c));
    px2 = q * (sn * std::cos(phi));
    py2 = q * (sn * std::sin(phi));
    pz2 = q * c;
    if (kind == 6) break;
    float dot = cpx * px2 + cpy * py2 + cpz * pz2;
    float trel = (e2e - dot) / m2 - m;
    float vx = px2 / m2 - v1x, vy = py2 / m2 - v1y, vz = pz2 / m2 - v1z;
    float vrel = std::sqrt(vx * vx + vy * vy + vz * vz) / v1;
    sum += vrel * kind_sigma(kind, falpha, trel);
    if (sum >= sstar) break;
  }
  ev.PX2 = px2;
  ev.PY2 = py2;
  ev.PZ2 = pz2;
  ev.Q = q;

  if (kind != 7) return;
  // Break-up: the current alpha becomes one of its nucleons.
  MEMDEC(ctx, 1);
  cur.t *= 0.25f;
  cur.mass *= 0.25f;
  cur.px *= 0.25f;
  cur.py *= 0.25f;
  cur.pz *= 0.25f;
  cur.p *= 0.25f;
  cur.e *= 0.25f;
  const float T = cur.t;
  const float sl = sigma_like(T);
  if (rng.RAN() * (sigma_unlike(T) + sl) <= sl) {
    ev.KIND = 2;
    cur.type = ev.KPART;
  } else {
    ev.KIND = 1;
    cur.type = ev.KPART == 1 ? 2 : 1;
  }
}

}  // namespace velmo
