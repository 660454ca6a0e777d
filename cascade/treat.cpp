#include "cascade/treat.hpp"

#include <cmath>

#include "base/errors.hpp"
#include "base/particles.hpp"
#include "cascade/context.hpp"
#include "cascade/libgen.hpp"

namespace velmo {
using namespace velmo::literals;

void stop_too_many_emitted(const CascadeContext& ctx, int n1, int n2) {
  ctx.iout().write(
      "(1X,'ERROR IN SUBROUTINE TREAT1: ',/,1X,' N1  OR','  N2 EXCEED MAXIMUM ',/,"
      "1X,' N1=',I5,' N2=',I5)"_f,
      n1, n2);
  throw RunStop("too many particles emitted by the cascade");
}

namespace {

// Neutrons and protons of the compound nucleus.
struct Compound {
  int n, z;
};
Compound compound(const RunParams& par) {
  const int z = static_cast<int>(par.ZT) + charge_s(par.IPROJ);
  return {static_cast<int>(par.AT) + mass_number_s(par.IPROJ) - z, z};
}

}  // namespace

bool residual_left(const CascadeContext& ctx) {
  const Compound c = compound(ctx.params);
  const int n = ctx.ev.cascade_neutrons(), z = ctx.ev.cascade_protons();
  // A nucleus holds a neutron and a proton at least: what is left without one of the kinds is
  // free nucleons, no residual nucleus.
  return n < c.n && z < c.z;
}

void TREAT1(const CascadeContext& ctx) {
  EventState& ev = ctx.ev;
  const RunParams& par = ctx.params;
  const ZoneModel& z = ctx.zone;
  const int n1 = ev.cascade_neutrons() + 1;
  const int n2 = ev.cascade_protons() + 1;
  if (n1 >= REMOVED_LIMIT || n2 >= REMOVED_LIMIT) stop_too_many_emitted(ctx, n1, n2);
  if (!residual_left(ctx)) {  // the event loop rejects such an event: this is a guard
    const Compound c = compound(par);
    ctx.iout().write(
        "(1X,'ERROR IN SUBROUTINE TREAT1: THE CASCADE REMOVED',I4,' NEUTRONS AND',I4,"
        "' PROTONS',/,1X,' FROM A COMPOUND NUCLEUS OF',I4,' NEUTRONS AND',I4,' PROTONS:',"
        "' NO RESIDUAL NUCLEUS IS LEFT')"_f,
        n1 - 1, n2 - 1, c.n, c.z);
    throw RunStop(
        "the cascade removed all the neutrons or all the protons of the compound nucleus");
  }
  ev.AMRES = ctx.driver.AMASS(n1 - 1, n2 - 1);
  const float p0 = std::sqrt((2.0f * z.AMPROJ + par.T0) * par.T0);
  const float px = -ev.PXOUT, py = -ev.PYOUT, pz = p0 - ev.PZOUT;
  ev.VRX = px / ev.AMRES;
  ev.VRY = py / ev.AMRES;
  ev.VRZ = pz / ev.AMRES;
  ev.EXC = z.BPROJ - ev.BOUT + par.T0 - ev.TOUT - (px * px + py * py + pz * pz) / (2.0f * ev.AMRES);
  // The final nucleus starts as the residual one; the evaporation carries it on.
  ev.AMFIN = ev.AMRES;
  ev.IREMN = n1;
  ev.IREMZ = n2;
}

void TREAT2(const CascadeContext& ctx) {
  EventState& ev = ctx.ev;
  ResidualTables& r = ctx.res;
  LIBGEN(ctx);
  const float vx = ev.VRX + ev.VEX, vy = ev.VRY + ev.VEY, vz = ev.VRZ + ev.VEZ;
  ev.EREC = 0.5f * ev.AMFIN * (vx * vx + vy * vy + vz * vz);
  if (ctx.params.ISTORE(0) == 0) return;
  for (int i = 1; i <= 21; ++i)
    if (ev.EREC <= r.ERBIN(i)) {
      ++r.HREC(i);
      return;
    }
  ctx.iout().write("(1X,' CONTROL SUBR TREAT2.   RECOIL=',G12.5)"_f, ev.EREC);
}

}  // namespace velmo
