#include "cascade/inipar.hpp"

#include <cmath>

#include "base/errors.hpp"
#include "base/particles.hpp"
#include "cascade/chopar.hpp"
#include "cascade/context.hpp"

namespace velmo {
using namespace velmo::literals;

void INIPAR(const CascadeContext& ctx) {
  const ZoneModel& zm = ctx.zone;
  const RunParams& par = ctx.params;
  EventState& ev = ctx.ev;
  Particle& cur = ev.cur;
  const int n = zm.NZONE;
  const float R = zm.radius();
  const float m = zm.AMPROJ;
  const int ty = par.IPROJ;
  const float t0 = par.T0;

  // Entry point: uniform over the disc of radius R, on the sphere.
  float u1 = ctx.rng.RAN();
  float b = R * std::sqrt(u1);
  cur.z = -R * std::sqrt(1.0f - u1);
  float phi = constants::TWOPI * ctx.rng.RAN();
  cur.x = b * std::cos(phi);
  cur.y = b * std::sin(phi);

  float p0 = std::sqrt((2.0f * m + t0) * t0);
  float tin = t0 + zm.TF(ty, n) - zm.TF(ty, n + 1);
  float pin = std::sqrt((2.0f * m + tin) * tin);
  float c = cur.z / R;
  float s = std::sqrt(std::fabs(1.0f - c * c)) * p0 / pin;

  cur.r = R;
  cur.zone = n;
  cur.type = ty;
  cur.mass = m;
  float a = 0.0f;
  if (!(s < 1.0f)) {
    // Reflected at the entrance.
    ev.NREFL += 1.0f;
    ++ctx.casc.REFLTOT;
    cur.t = t0;
    cur.p = p0;
    a = -2.0f * p0 * c / R;
    if (ev.NREFL > zm.REFMAX) {
      ctx.iout().write("('ERROR IN INIPAR (REFLECTION AT THE ENTRANCE IN NUCLEUS)')"_f);
      throw RunStop("reflection at the entrance");
    }
  } else {
    cur.t = tin;
    cur.p = pin;
    a = c == 0.0f ? 0.0f
                  : (c * pin * std::sqrt(std::fabs(1.0f - s * s)) / std::fabs(c) - p0 * c) / R;
  }
  cur.e = m + cur.t;
  cur.px = a * cur.x;
  cur.py = a * cur.y;
  cur.pz = p0 + a * cur.z;
  // The projectile pays the recoil of its entrance (it gains the well's depth; one that could
  // not enters as it was).
  if (ctx.fixed.model.uses(ModelPart::well_recoil)) pay_well_recoil(ctx, cur, Vec3{0.0f, 0.0f, p0});
}

}  // namespace velmo
