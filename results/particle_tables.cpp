#include "results/particle_tables.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "base/particles.hpp"
#include "results/graph.hpp"
#include "results/report.hpp"

namespace velmo {
using namespace velmo::literals;

namespace {

constexpr float EMPTY = 1.0e-13f;  // stands for an empty bin in the plots and the table
constexpr int NCOL = 19;           // columns of the table: A..S
constexpr float DEG = constants::PI / 180.0f;

using Row = std::array<float, NCOL>;

// The copy of a curve that is plotted and stepped: empty bins become 1e-13.
template <std::size_t N>
std::array<float, N> plotted_copy(const std::array<float, N>& v) {
  std::array<float, N> c = v;
  for (float& x : c)
    if (x == 0.0f) x = EMPTY;
  return c;
}

// One table row with the legend that stands after its 19 values.
void write_table_row(Printer& out, const RunParams& p, int t, int r, const Row& row) {
  const std::span<const float> v(row);
  switch (r) {
    case 1: out.write("(1X,1P,E10.2,18E10.2,'   EMITTED PARTICLE: ',A8)"_f, v, name_s(t)); return;
    case 2:
      out.write("(1X,1P,E10.2,18E10.2,'  \"A\": ENERGY FOR COLUMNS \"B\"-\"M\" ')"_f, v);
      return;
    case 3:
      out.write("(1X,1P,E10.2,18E10.2,'  \"B\":DS/DE(PRE), \"C\":(EQ), \"D\":(TOT)')"_f, v);
      return;
    case 4: out.write("(1X,1P,E10.2,18E10.2,'  \"E\"-\"M\": D2S/DExDO')"_f, v); return;
    case 14: out.write("(1X,1P,E10.2,18E10.2,'  \"N\"-\"S\": D2S/DExDO FOR E1-E2')"_f, v); return;
    case 15:
      out.write("(1X,1P,E10.2,18E10.2,'  \"N\":  ANGLES FOR COLUMNS \"O\"-\"S\" ')"_f, v);
      return;
    case 16:
      out.write("(1X,1P,E10.2,18E10.2,'  \"O\":',F7.1,'-',F7.1,' EV')"_f, v, p.THLO(1, t),
                p.THHI(1, t));
      return;
    default: break;
  }
  if (r >= 5 && r <= 13) {
    const int w = r - 4;
    out.write("(1X,1P,E10.2,18E10.2,'  \"',A1,'\":',F6.1)"_f, v,
              std::string(1, static_cast<char>('E' + w - 1)), p.ANGDD(w, t));
  } else if (r >= 17 && r <= 20) {
    const int win = r - 15;
    out.write("(1X,1P,E10.2,18E10.2,'  \"',A1,'\":',F7.1,'-',F7.1,' MEV')"_f, v,
              std::string(1, static_cast<char>('P' + win - 2)), p.THLO(win, t), p.THHI(win, t));
  } else {
    out.write("(1X,1P,E10.2,18E10.2)"_f, v);
  }
}

}  // namespace

// 2 pi times one degree in radians: a band of the sphere w degrees wide at the polar angle theta
// covers about 2 pi sin(theta) w (pi/180) sr.
constexpr float TWOPI_PER_DEGREE = 0.1096558f;

// The solid angle of the window of half-width dtheta degrees around theta: a cap about either
// pole (2 pi (1 - cos dtheta)), else a band cut short at 0 or 180 degrees.
float window_solid_angle(float theta, float dtheta) {
  if (theta <= 0.0f || theta >= 180.0f) return constants::TWOPI * (1.0f - std::cos(dtheta * DEG));
  const float w =
      theta + dtheta <= 180.0f ? dtheta + std::min(dtheta, theta) : dtheta + (180.0f - theta);
  return TWOPI_PER_DEGREE * w * std::sin(theta * DEG);
}

void SPECOUT(const TaskReport& ctx, float F, int t) {
  const RunParams& p = ctx.params;
  const EmissionTallies& s = ctx.tally;
  Printer& iout = ctx.iout();
  Printer& console = ctx.console();
  Printer& table_file = ctx.out.unit(70 + t);
  const std::string_view name = name_s(t);

  std::vector<Row> table(MAXGRAPH, Row{});
  std::vector<float> X, Y;
  int m = 0;  // rows of the energy step curves

  // Plots a curve in the logarithmic scale.
  auto plot = [&](std::span<const float> x, std::span<const float> y) {
    GRAPH(iout, x, y, static_cast<int>(y.size()), 1);
  };
  // Steps a curve into column `col` (and its arguments into column `xcol` when it is not 0); len
  // receives the length of the step curve, and keeps its value when the curve does not fit.
  auto step = [&](std::span<const float> x, std::span<const float> y, int mode, int col, int xcol,
                  int& len) {
    int n = len;
    if (!STEP93(console, iout, x, y, static_cast<int>(y.size()), mode, X, Y, n)) return;
    len = n;
    for (int r = 0; r < n; ++r) {
      if (xcol > 0)
        table[static_cast<std::size_t>(r)][static_cast<std::size_t>(xcol - 1)] =
            X[static_cast<std::size_t>(r)];
      table[static_cast<std::size_t>(r)][static_cast<std::size_t>(col - 1)] =
          Y[static_cast<std::size_t>(r)];
    }
  };

  if (t == 3)
    iout.write("(/,72('='),/,1X,10X,'EMISSION SPECTRA FOR ALPHA-PARTICLE','S (MB/MEV...)')"_f);
  else
    iout.write("(/,72('='),/,1X,10X,'EMISSION SPECTRA FOR  ',A8,'S   (MB/MEV...)')"_f, name);

  const float f = 1000.0f * F;
  const float degrid = s.EGRID(2);  // EGRID(i) = (i - 1) DEGRID
  Count counts = 0;
  for (int i = 1; i <= 21; ++i) counts += s.SPPRE(i, t);
  const float integral = real(counts) * f;
  std::array<float, 21> egrid{}, pre{}, eq{};
  for (int i = 1; i <= 21; ++i) {
    egrid[static_cast<std::size_t>(i - 1)] = s.EGRID(i);
    pre[static_cast<std::size_t>(i - 1)] = real(s.SPPRE(i, t)) * f / degrid;
    eq[static_cast<std::size_t>(i - 1)] = real(s.SPEQ(i, t)) * f / degrid;
  }

  // Precompound, with its integral.  The label is the word for "sum" in the console code page:
  // the six bytes 43 93 4D 4D 41 20.
  iout.write("(/,1X,'NON-EQUILIBRIUM SPECTRUM DS/DE ------------->')"_f);
  const auto pre_c = plotted_copy(pre);
  plot(egrid, pre_c);
  iout.write("(1X,'C\223MMA ',G12.5)"_f, integral);
  step(egrid, pre_c, 1, 2, 1, m);

  iout.write("(/,1X,'EQUILIBRIUM SPECTRUM DS/DE ------------->')"_f);
  const auto eq_c = plotted_copy(eq);
  plot(egrid, eq_c);
  int len = m;
  step(egrid, eq_c, 1, 3, 0, len);

  std::array<float, 21> tot{};
  for (std::size_t i = 0; i < tot.size(); ++i) tot[i] = pre[i] + eq[i];
  if (t == 3)
    iout.write("(/,1X,'TOTAL SPECTRUM - ALPHA PRODUCTION\"')"_f);
  else
    iout.write("(/,1X,'TOTAL SPECTRUM - \"',A8,' PRODUCTION\"')"_f, name);
  const auto tot_c = plotted_copy(tot);
  plot(egrid, tot_c);
  step(egrid, tot_c, 1, 4, 0, len);

  // Double-differential cross-sections in the angular windows.
  for (int w = 1; w <= ctx.fixed.NANGDD; ++w) {
    const float theta = p.ANGDD(w, t);
    iout.write("(/,1X,A8,':  ','INCLUSIVE SPECTRUM FOR ANGLE ',F6.1,'  +/- ',F6.1)"_f, name, theta,
               HALF_WIDTH);
    const float domega = window_solid_angle(theta, HALF_WIDTH);
    std::array<float, 21> v{};
    for (int i = 1; i <= 21; ++i)
      v[static_cast<std::size_t>(i - 1)] = real(s.SPWIN(i, w, t)) * f / (degrid * domega);
    const auto c = plotted_copy(v);
    plot(egrid, c);
    step(egrid, c, 1, 4 + w, 0, len);
  }

  // Angular distributions in the energy windows.
  std::array<float, 19> angles{};
  for (int j = 0; j <= 18; ++j) angles[static_cast<std::size_t>(j)] = static_cast<float>(10 * j);
  for (int v = 1; v <= ctx.fixed.NWIN; ++v) {
    const float e1 = p.THLO(v, t), e2 = p.THHI(v, t);
    iout.write(
        "(/,1X,10X,'TOTAL ANGULAR DISTRIBUTION FOR ENERGY RANGE:',/,1X,2X,'EOUT1=',F6.1,2X,'EOUT2=',F6.1)"_f,
        e1, e2);
    // A window without width gives no distribution per MeV: its bins stay empty.
    const float width = e2 - e1;
    std::array<float, 19> d{};
    for (int j = 1; j <= 18; ++j) {
      const float sn = std::sin(static_cast<float>(10 * j - 5) * DEG);
      d[static_cast<std::size_t>(j - 1)] =
          width > 0.0f ? real(s.ANWIN(j, v, t)) * f / (width * 1.0965581f * sn) : 0.0f;
    }
    const auto c = plotted_copy(d);
    plot(angles, c);
    int alen = 0;
    step(angles, c, 2, 14 + v, 14, alen);
  }

  // The table file.
  table_file.write("(1X,'\" T0=',F7.1,' \"')"_f, p.T0);
  std::array<float, 9> theta{};
  std::array<float, 5> mid{};
  for (int w = 1; w <= 9; ++w) theta[static_cast<std::size_t>(w - 1)] = p.ANGDD(w, t);
  for (int v = 1; v <= 5; ++v)
    mid[static_cast<std::size_t>(v - 1)] = (p.THLO(v, t) + p.THHI(v, t)) / 2.0f;
  // Each window angle carries the degree sign of the console code page, the single byte F8.
  table_file.write(
      "(1X,5X,'\"E\"',6X,'\"NEQ\"',5X,'\"EQ\"',6X,'\"TOT\"',1X,9(2X,'\"',F5.1,'\370\"'),2X,'\" TETA \"',5(2X,'\"',F6.1,'\"'))"_f,
      std::span<const float>(theta), std::span<const float>(mid));
  for (int r = 1; r <= m; ++r)
    write_table_row(table_file, p, t, r, table[static_cast<std::size_t>(r - 1)]);
}

}  // namespace velmo
