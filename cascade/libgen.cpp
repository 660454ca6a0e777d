#include "cascade/libgen.hpp"

#include "run/context.hpp"
#include "run/errors.hpp"
#include "run/particles.hpp"

namespace velmo {
using namespace velmo::literals;

void LIBGEN(RunContext& ctx) {
  const RunParams& par = ctx.params;
  if (par.ILIB != 1) return;
  const EventState& ev = ctx.ev;
  const float ap = static_cast<float>(mass_number_s(par.IPROJ));
  const float zp = static_cast<float>(charge_s(par.IPROJ));
  const float removed = static_cast<float>(ev.IREMN + ev.IREMZ);
  const int iaa = static_cast<int>(par.AT + ap + 2.0f - removed + 0.01f);
  const int izz = static_cast<int>(par.ZT + zp + 1.0f - static_cast<float>(ev.IREMZ) + 0.01f);
  if (iaa <= 250 && izz <= 100) {
    // A final nucleus without protons (or without nucleons) is no nuclide of the table.
    if (iaa >= 1 && izz >= 1) ++ctx.res.YRES(izz, iaa);
    return;
  }
  const Format& f = "(1X,' SUBR. LIBGEN : IAA=',I6,' IZZ=',I6,' EXCEED LIMIT')"_f;
  ctx.out.unit(12).write(f, iaa, izz);
  ctx.out.unit(1).write(f, iaa, izz);
  ctx.console().write(f, iaa, izz);
  throw RunStop("residual nuclide beyond the yield table");
}

}  // namespace velmo
