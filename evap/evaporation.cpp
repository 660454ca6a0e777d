#include "evap/evaporation.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/errors.hpp"
#include "base/particles.hpp"
#include "base/stop.hpp"
#include "cascade/emission_tallies.hpp"
#include "nucdata/invcrs.hpp"

namespace velmo {
using namespace velmo::literals;

namespace {

// Bin of available energy U: int(U/DE + 1), at most 2000; below 1 the channel is closed.
int energy_bin(float U, float DE) {
  float k = U / DE + 1.0f;
  if (!(k >= 1.0f)) return 0;
  if (k >= static_cast<float>(NBIN)) return NBIN;
  return static_cast<int>(k);
}

}  // namespace

void EVAPREP(const TaskSetup& ctx, EvapTables& ev) {
  const RunParams& p = ctx.params;
  ev.DE = 0.5f;
  ev.WIDTH.fill(0.0);
  float emax = p.T0 + ctx.zone.BPROJ;
  const float qa = ctx.nuc.QBON(1, 1, 6);
  if (qa < 0.0f) emax = p.T0 - qa + ctx.zone.BPROJ;
  float kf = 2.0f * emax + 1.0f;
  ev.K = kf >= static_cast<float>(NBIN + 1) ? NBIN + 1 : static_cast<int>(std::max(kf, 0.0f));
  if (ev.K > NBIN) {
    const std::string rule(60, '\xC4');
    Printer& con = ctx.console();
    con.line("");
    con.line("");
    con.line(rule);
    con.line("      ATTENTION!  IMAX is REDEFINED");
    con.line(rule);
    ev.K = NBIN;
  }
  ev.KMAX = std::min(static_cast<int>(150.0f / ev.DE), NBIN);

  INVCRS(p.ZT, p.AT, ev.DE, ctx.nuc.SIGINV, ctx.iout());

  // Fermi-gas level densities with a common normalisation, joined below 2 MeV to the
  // constant-temperature form.
  const double at = p.AT, alddiv = p.ALDDIV;
  const double norm = std::sqrt(100.0 * at / alddiv);
  for (int j = 1; j <= 6; ++j) {
    const double a = (at - mass_number_e(j)) / alddiv;
    ev.ALEV(j) = a;
    for (int m = 1; m <= NLEV; ++m) {
      double u = 0.1 * m - 0.05;
      ev.RHOLEV(m, j) = std::exp(2.0 * std::sqrt(a * u) - norm) / (std::pow(u, 1.25) + 1.0);
    }
    double temp = std::sqrt(2.0 / a);
    double c = ev.RHOLEV(20, j) / std::exp(2.0 / temp);
    for (int m = 1; m <= 19; ++m) ev.RHOLEV(m, j) = c * std::exp((0.1 * m - 0.05) / temp);
  }
  ctx.console().line(" Level density calculated...");
  for (int j = 1; j <= 6; ++j) ctx.console().write("(I12)"_f, j);

  // Widths against the available energy.
  const Table2<float, 1, NINV, 1, 6>& sig = ctx.nuc.SIGINV;
  for (int j = 1; j <= 6; ++j)
    for (int k = 1; k <= ev.K; ++k) {
      int n = std::min(k, ev.KMAX);
      int m = std::min(static_cast<int>(10.0f * static_cast<float>(k - 1) * ev.DE + 0.05f), NLEV);
      if (m < 1) continue;
      double sum = 0.0;
      for (int i = 1; i <= n && m - 5 * (i - 1) >= 1; ++i)
        sum += static_cast<double>(sig(i, j)) * ev.RHOLEV(m - 5 * (i - 1), j);
      ev.WIDTH(k, j) = sum;
    }
}

float EVSAMP(const EventContext& ctx, int j, float U) {
  const EvapTables& ev = ctx.evap;
  int k = energy_bin(U, ev.DE);
  float ek = static_cast<float>(k - 1) * ev.DE;
  double u = ctx.rng.RAN();
  if (k < 1) return 0.0f;
  double target = u * ev.WIDTH(k, j);
  if (k > ev.KMAX) k = ev.KMAX;
  int m = std::min(static_cast<int>(10.0f * ek + 0.05f), NLEV);
  if (m < 1) return 0.0f;
  double sum = 0.0;
  int i = 1;
  bool reached = false;
  for (;;) {
    sum += static_cast<double>(ctx.nuc.SIGINV(i, j)) * ev.RHOLEV(m, j);
    if (sum >= target) {
      reached = true;
      break;
    }
    ++i;
    m -= 5;
    if (i > k || m < 1) break;
  }
  if (!reached) {
    i = k + 1;
    ctx.console().write("(1X,'BAD INTEGRAL: ',1P,E23.15,' < ',E23.15,' CC=',E15.7)"_f, sum, target,
                        u);
  }
  return (static_cast<float>(i) - 0.5f) * ev.DE;
}

void EVAPAR(const EventContext& ctx) {
  EventState& s = ctx.ev;
  const EvapTables& ev = ctx.evap;
  const NucData& nd = ctx.nuc;
  const RunParams& p = ctx.params;
  s.AMFIN = s.AMRES;
  ++ctx.evapc.NEVAP;
  ctx.evapc.EXCSUM += s.EXC;
  int* counter[7] = {nullptr, &s.NEVN, &s.NEVP, &s.NEVD, &s.NEVT, &s.NEVH, &s.NEVA};
  for (;;) {
    s.IREMN = s.NCASN + s.NEVN + s.NEVD + s.NEVH + 2 * s.NEVT + 2 * (s.NCASA + s.NEVA) + 1;
    s.IREMZ = s.NCASP + s.NEVP + s.NEVD + s.NEVT + 2 * s.NEVH + 2 * (s.NCASA + s.NEVA) + 1;
    if (s.IREMN > nd.NA || s.IREMZ > nd.NZ) {
      ++ctx.counters.NDIMAT;
      return;
    }
    float U[7];
    double cum[7] = {0.0};
    for (int j = 1; j <= 6; ++j) {
      U[j] = s.EXC - nd.QBON(s.IREMN, s.IREMZ, j);
      int k = energy_bin(U[j], ev.DE);
      cum[j] = cum[j - 1] + (k >= 1 ? ev.WIDTH(k, j) : 0.0);
    }
    const double total = cum[6];
    if (total == 0.0) return;
    float P[7];
    for (int j = 1; j <= 6; ++j) P[j] = static_cast<float>(cum[j] / total) + 0.0001f;
    float u = ctx.rng.RAN();
    // The first open channel whose cumulative probability reaches u.  A closed channel is never
    // chosen, although the offset of 0.0001 would reach it before the first open one.
    int ch = 0;
    for (int j = 1; j <= 6 && ch == 0; ++j)
      if (cum[j] > cum[j - 1] && u <= P[j]) ch = j;
    if (ch == 0) {
      stop_run(ctx.console(), ctx.iout(), "no evaporation channel chosen",
               "('CONTROL SUBR EVAPAR:',6G12.5,G12.5)"_f, P[1], P[2], P[3], P[4], P[5], P[6], u);
    }
    ++*counter[ch];
    float e = EVSAMP(ctx, ch, U[ch]);
    const float mj = mass_e(ch);
    s.AMFIN -= mj;
    s.EXC = U[ch] - e;
    int t = e_to_s(ch);
    if (t != 0 && p.ISTORE(t) == 1) MEMEQ(ctx, e, t, s.VRX, s.VRY, s.VRZ);
    float v = std::sqrt(2.0f * mj * e / (s.AMFIN * (mj + s.AMFIN)));
    float c = 1.0f - 2.0f * ctx.rng.RAN();
    float phi = constants::TWOPI * ctx.rng.RAN();
    float sn = std::sqrt(1.0f - c * c);
    s.VEX += v * sn * std::cos(phi);
    s.VEY += v * sn * std::sin(phi);
    s.VEZ += v * c;
  }
}

}  // namespace velmo
