/*
 * Gives fitted nucleon-nucleon and nucleon-alpha cross-sections and combines them, weighted by the
 * zone's scatterer fractions, into the current particle's zone cross-section. SIGCOL then draws
 * the collision kind from where a uniform number falls within that total. zone_sigma can be
 * computed once per zone visit and handed to SIGCOL; the one-argument form recomputes it.
 */
#include "cascade/sigcol.hpp"

#include <algorithm>
#include <cmath>

#include "cascade/context.hpp"

namespace velmo {

float sigma_unlike(float T) {
  // Piecewise fits in 1/T that switch at 40 and 400 MeV and are constant above; T must be nonzero.
  if (T <= 40.0f) return -505.74f / (T * T) + 0.69466f + 906.92f / T;
  if (T <= 400.0f) return 23938.0f / (T * T) + 2.7147f + 180.2f / T;
  return 3.45f;
}

float sigma_like(float T) {
  if (T <= 40.0f) return -117.42f / (T * T) + 0.53107f + 308.85f / T;
  if (T <= 310.0f) return 9307.4f / (T * T) + 2.2429f - 1.1148f / T;
  return 88.737f / T + 0.35475f + 0.005337f * T;
}

float SIGALF(int set, float E) {
  // Below 1.125 both sets share one quadratic.
  if (E <= 1.125f) return (6754.8f * E - 1608.5f) * E + 778.94f;
  if (set == 1) {
    if (E <= 20.0f) return 1773.7f - 51.109f * E + 7467.2f / std::pow(E, 1.6089f);
    if (E <= 190.0f) return 5230.0f / std::pow(E, 0.43473f) - 658.81f + 1.227f * E;
    return 3425.3f / E + 74.41f + 0.073484f * E;
  }
  if (E <= 20.0f) return 1815.2f - 53.939f * E + 7466.4f / std::pow(E, 1.6338f);
  if (E <= 190.0f) return 10182.0f / std::pow(E, 0.76746f) - 282.56f + 0.6819f * E;
  return 4833.8f / E - 2.9546f + 0.036414f * E;
}

ZoneSigma zone_sigma(const CascadeContext& ctx, int k) {
  const EventState& ev = ctx.ev;
  const ZoneModel& z = ctx.zone;
  const RunParams& par = ctx.params;
  const int ty = ev.cur.type;
  const float t = ev.cur.t;
  // From zone KZALF outward, the cluster fractions FRACPA and FRACNA replace FRACP and FRACN.
  const bool clusters = k >= par.KZALF;
  ZoneSigma zs;
  zs.fp = clusters ? z.FRACPA : z.FRACP;
  zs.fn = clusters ? z.FRACNA : z.FRACN;

  if (ty == 3) {
    float f = t / 4.0f;
    float stot = 0.1f * SIGALF(1, f);
    zs.sel = 0.1f * SIGALF(2, f);
    // SIGALF is in mb and 0.1 converts it to fm^2. The total is kept at least the elastic part, so
    // SIGCOL's draw against sel stays meaningful.
    zs.sigma = std::max(zs.sel, stot);
    return zs;
  }
  if (ty != 1 && ty != 2) return zs;

  // For a neutron (type 1), protons are the unlike partners.
  const float unlike = ty == 1 ? zs.fp : zs.fn;
  const float like = ty == 1 ? zs.fn : zs.fp;
  zs.su = sigma_unlike(t) * unlike;
  zs.sl = sigma_like(t) * like;
  // Alpha clusters and pick-up exist only from zone KZALF outward; inside, a draw never gets past
  // sl + su, so their terms are not needed.
  zs.sigma = zs.su + zs.sl;
  if (clusters) {
    zs.sa = 0.1f * z.FALPHA * SIGALF(1, t);
    float ep = std::max(0.0f, t - z.TF(ty, k));
    // The pick-up fit is a cubic in the energy above the zone's Fermi energy, and the resulting
    // cross-section is clipped at zero.
    float pick = ((-1.011e-06f * ep + 1.748e-04f) * ep - 0.01128f) * ep + 0.275742f;
    float sp = std::max(0.0f, 0.1f * pick / (z.RC * z.DENZ(k)));
    zs.sigma = zs.su + zs.sa + par.PPICK * sp + zs.sl;
  }
  return zs;
}

float SIGCOL(const CascadeContext& ctx, int k, const ZoneSigma& zs) {
  (void)k;
  EventState& ev = ctx.ev;
  // Cleared first, so a type that cannot collide leaves all three at zero.
  ev.KIND = ev.KPART = ev.IBRK = 0;
  const int ty = ev.cur.type;
  if (ty == 3) {
    if (ctx.rng.RAN() * zs.sigma > zs.sel) {
      ev.KIND = 7;
      ev.IBRK = 1;
    } else {
      ev.KIND = 4;
    }
    // The partner is a neutron with probability fn/(fn + fp).
    ev.KPART = (zs.fn + zs.fp) * ctx.rng.RAN() > zs.fp ? 1 : 2;
    return zs.sigma;
  }
  if (ty != 1 && ty != 2) return 0.0f;

  const float sl = zs.sl, su = zs.su, sa = zs.sa;
  // Kinds are tested in the order like, unlike, alpha cluster, with pick-up as the remainder. With
  // sl 2, su 3, sa 0.5 and sigma 6, s = 4 gives kind 1 and s = 5.8 gives kind 6.
  float s = ctx.rng.RAN() * zs.sigma;
  if (s <= sl) {
    ev.KIND = 2;
    ev.KPART = ty;
  } else if (s <= sl + su) {
    ev.KIND = 1;
    ev.KPART = ty == 1 ? 2 : 1;
  } else if (s <= sl + su + sa) {
    ev.KIND = 3;
    ev.KPART = 3;
  } else {
    ev.KIND = 6;
    ev.KPART = 4;
  }
  return zs.sigma;
}

float SIGCOL(const CascadeContext& ctx, int k) { return SIGCOL(ctx, k, zone_sigma(ctx, k)); }

}  // namespace velmo
