#include "nucdata/barash.hpp"

#include <cmath>

#include "base/errors.hpp"
#include "base/stop.hpp"
#include "nucdata/barash_table.hpp"

namespace velmo {
using namespace velmo::literals;

namespace {

// Target mass numbers of the table: Na, Al, Si, Ca, Fe, Cu, Mo, Cd, Sn, W, Pb, U.
const Table1<float, 1, NABAR> ABAR = {
    {{23.f, 27.f, 28.f, 40.f, 55.9f, 63.6f, 96.f, 112.6f, 118.8f, 183.9f, 207.3f, 238.f}}};

// The straight line through (x1, y1) and (x2, y2) at x.
float line(float x1, float x2, float y1, float y2, float x) {
  return (y1 * x2 - y2 * x1) / (x2 - x1) + (y2 - y1) / (x2 - x1) * x;
}

}  // namespace

float BARASH(int IPROJ, float A, float E, Printer& console, Printer& sho, Printer& ful) {
  if (!(A > 0.0f && A <= BARASH_MAX_A)) {
    stop_run(console, ful, "BARASH: target outside the table",
             "(1X,'SUBROUTINE BARASH: NO INFORMATION ABOUT A =',G12.5)"_f, A);
  }
  const float A0 = A;
  const bool light = A < 23.0f;
  if (light) {
    console.write(
        "(1X,'Attention !',/,1X,' For low atomic numbers ',"
        "' SUBR BARASH gets approximated cross-sections',/,/)"_f);
    A = 23.0f;
  }
  if (!(E >= 14.0f)) {
    const Format& f =
        "(1X,'SUBROUTINE BARASH: NO INFORMATION FOR ENERGY = ',G12.5,/,1X,' CSNON =0.')"_f;
    console.write(f, E);
    sho.write(f, E);
    ful.write(f, E);
    return 0.0f;
  }
  if (E > 10000.0f) {
    E = 10000.0f;
    console.write(
        "(/,/,1X,' Attention !',/,1X,'BARASH: Cross-section is taken ',"
        "' at the energy = ',G14.7,/,/)"_f,
        E);
  }

  const auto& SBAR = IPROJ == 2 ? SBARP : SBARN;
  int k2 = 1;
  while (A > ABAR(k2)) ++k2;
  const int k1 = k2 == 1 ? 1 : k2 - 1;
  int i2 = 1;
  while (E > EBAR(i2)) ++i2;
  const int i1 = i2 == 1 ? 1 : i2 - 1;

  // On a grid point the line gives the tabulated value; it is taken as it stands, free of the
  // rounding of the line formula.
  auto in_energy = [&](int k) {
    if (i1 == i2 || E == EBAR(i2)) return SBAR(i2, k);
    return line(EBAR(i1), EBAR(i2), SBAR(i1, k), SBAR(i2, k), E);
  };
  float sigma = k1 == k2 || A == ABAR(k2)
                    ? in_energy(k2)
                    : line(ABAR(k1), ABAR(k2), in_energy(k1), in_energy(k2), A);
  if (light) sigma *= std::pow(A0 / 23.0f, 2.0f / 3.0f);
  return sigma;
}

}  // namespace velmo
