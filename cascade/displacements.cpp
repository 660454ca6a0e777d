/*
 * Estimates the atoms displaced by the recoiling final nucleus. The final charge and mass come
 * from the target, the projectile, IREMN and IREMZ. The recoil energy EREC, in keV, is reduced by
 * the Lindhard electronic loss factor before the count.
 */
#include "cascade/displacements.hpp"

#include <algorithm>
#include <cmath>

#include "base/particles.hpp"
#include "cascade/context.hpp"

namespace velmo {

void count_displacements(const CascadeContext& ctx) {
  EventState& ev = ctx.ev;
  const RunParams& par = ctx.params;
  const float zt = par.ZT, at = par.AT;
  const float ar = at + static_cast<float>(mass_number_s(par.IPROJ)) -
                   static_cast<float>(ev.IREMN - 1) - static_cast<float>(ev.IREMZ - 1);
  const float zr = zt + static_cast<float>(charge_s(par.IPROJ)) - static_cast<float>(ev.IREMZ - 1);
  const float T = 1000.0f * ev.EREC;  // keV
  const float ed = ctx.zone.EDISP;    // keV
  // A final nucleus without charge has no Lindhard partition (its energy unit is 0).
  if (T < ed || !(zr > 0.0f) || !(ar > 0.0f)) {
    ev.DISPL = 0.0f;
    return;
  }
  const float zt23 = std::pow(zt, 2.0f / 3.0f);
  const float s = zt23 + std::pow(zr, 2.0f / 3.0f);
  const float el = 1000.0f * (2.304e-19f * zt * zr * (at + ar)) /
                   (4.6850492e-09f * ar * std::pow(s, -0.5f)) / 1.6e-06f;
  // f converts keV into the Lindhard reduced energy eps, used below.
  const float f = 1.0f / el;
  const float k = 0.0793f * zt23 * std::sqrt(zr) * std::pow(at + ar, 1.5f) /
                  (std::pow(s, 0.75f) * std::pow(at, 1.5f) * std::sqrt(ar));
  // Energies between EDISP and twice EDISP count as 2 EDISP, so that band gives 0.8 / (1 + k g).
  const float te = std::max(2.0f * ed, T);
  const float eps = f * te;
  const float g = eps + 0.40244f * std::pow(eps, 0.75f) + 3.4008f * std::pow(eps, 1.0f / 6.0f);
  // 0.8 times the damage energy over 2 EDISP: a damage energy of 100 keV with EDISP 25 keV gives
  // 1.6.
  ev.DISPL = (0.8f / (2.0f * ed)) * te / (1.0f + k * g);
}

}  // namespace velmo
