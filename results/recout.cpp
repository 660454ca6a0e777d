/*
 * Scales the recoil histogram HREC to mb/MeV and plots it against the bin midpoints on the main
 * output. It then writes the energy, the summed spectrum, the bin count, the midpoints and the
 * values to unit 33.
 */
#include "results/recout.hpp"

#include <array>
#include <span>

#include "results/graph.hpp"
#include "results/report.hpp"

namespace velmo {
using namespace velmo::literals;

void RECOUT(const TaskReport& ctx, float F) {
  const RunParams& p = ctx.params;
  const ResidualTables& r = ctx.res;
  const float f = 1000.0f * F;
  std::array<float, 21> h{};  // mb/MeV
  // Bin 1 is divided by DER and bins 2..21 by their own widths; only bins 2..21 enter sr.
  h[0] = real(r.HREC(1)) * f / r.DER;
  float sr = 0.0f;
  for (int i = 2; i <= 21; ++i) {
    const std::size_t k = static_cast<std::size_t>(i - 1);
    h[k] = real(r.HREC(i)) * f / (r.ERBIN(i) - r.ERBIN(i - 1));
    sr += h[k];
  }
  std::array<float, 21> xm{};
  // The first abscissa is the edge ERBIN(1) itself; the others are midpoints of their bins.
  xm[0] = r.ERBIN(1);
  for (int i = 2; i <= 21; ++i)
    xm[static_cast<std::size_t>(i - 1)] = (r.ERBIN(i - 1) + r.ERBIN(i)) / 2.0f;
  const std::span<const float> hrec(h);

  ctx.iout().write("(/,'RECOIL SPECTRUM (LINEAR SCALE) ')"_f);
  GRAPH(ctx.iout(), xm, hrec, 21, 0);

  Printer& rec = ctx.out.unit(33);
  rec.write("(F6.1,E12.5,T40,'NEUTRON ENERGY AND SUM OF RECOIL SPECTRUM FOR TARGET ',2F6.1)"_f,
            p.T0, r.DER * sr, p.ZT, p.AT);
  rec.write("(I7,T40,'NUMBER OF KE INTERVALS FOR SPECTRUM')"_f, 21);
  rec.write("(10F7.3)"_f, std::span<const float>(xm));
  rec.write("(1P,E10.3,7E10.3)"_f, hrec);
}

}  // namespace velmo
