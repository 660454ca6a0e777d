/*
 * Turns an event's removed neutrons and protons into the mass and charge indices of its final
 * nucleus, and counts that nuclide in YRES when ILIB is 1. An index past the table writes a
 * message to four outputs and stops the run by throwing RunStop.
 */
#include "cascade/libgen.hpp"

#include "base/errors.hpp"
#include "base/particles.hpp"
#include "cascade/context.hpp"

namespace velmo {
using namespace velmo::literals;

YieldIndex yield_index(const RunParams& par, int IREMN, int IREMZ) {
  const float ap = static_cast<float>(mass_number_s(par.IPROJ));
  const float zp = static_cast<float>(charge_s(par.IPROJ));
  const float removed = static_cast<float>(IREMN + IREMZ);
  // IREMN and IREMZ each carry an extra 1, hence the +2 and +1; the 0.01 keeps the truncation off
  // float error. With AT 56, ZT 26, ap 1, zp 0, IREMN 3, IREMZ 2 this gives iaa = 54 and izz = 25.
  return {static_cast<int>(par.AT + ap + 2.0f - removed + 0.01f),
          static_cast<int>(par.ZT + zp + 1.0f - static_cast<float>(IREMZ) + 0.01f)};
}

// Only the upper bounds are checked here; zero or negative indices pass and are filtered at the
// YRES update.
bool YieldIndex::in_table() const { return iaa <= YRES_A && izz <= YRES_Z; }

void LIBGEN(const CascadeContext& ctx) {
  const RunParams& par = ctx.params;
  if (par.ILIB != 1) return;
  const YieldIndex y = yield_index(par, ctx.ev.IREMN, ctx.ev.IREMZ);
  if (y.in_table()) {
    // A final nucleus without protons (or without nucleons) is no nuclide of the table.
    if (y.iaa >= 1 && y.izz >= 1) ++ctx.res.YRES(y.izz, y.iaa);
    return;
  }
  const Format& f = "(1X,' SUBR. LIBGEN : IAA=',I6,' IZZ=',I6,' EXCEED LIMIT')"_f;
  ctx.out.unit(12).write(f, y.iaa, y.izz);
  ctx.out.unit(1).write(f, y.iaa, y.izz);
  ctx.iout().write(f, y.iaa, y.izz);
  ctx.console().write(f, y.iaa, y.izz);
  throw RunStop("residual nuclide beyond the yield table");
}

}  // namespace velmo
