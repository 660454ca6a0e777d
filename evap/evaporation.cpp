#include "evap/evaporation.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/errors.hpp"
#include "base/particles.hpp"
#include "base/stop.hpp"
#include "cascade/emission_tallies.hpp"
#include "evap/gamma.hpp"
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

// The bins a step reads its widths in: bin k, and bin k + 1 with the weight f.  As specified, the
// width of bin k holds for the whole bin (f = 0).  With smooth widths, the width of bin k stands
// for the middle of the bin, U = (k - 1/2) DE, and between two middles the widths are interpolated
// linearly: the emission energies of bin k + 1 reach (k - 1/2) DE, so they never exceed U.
struct Bins {
  int k = 0;
  double f = 0.0;
};

Bins width_bins(const EvapTables& ev, float U) {
  if (!ev.smooth) return {energy_bin(U, ev.DE), 0.0};
  const double x = static_cast<double>(U) / ev.DE + 0.5;
  if (!(x >= 1.0)) return {};
  if (x >= ev.K) return {ev.K, 0.0};
  const int k = static_cast<int>(x);
  return {k, x - k};
}

// The width between bins k and k + 1 from the widths of the two bins.
template <class Width>
double interpolated_width(const Bins& b, Width width) {
  const double w0 = width(b.k);
  return b.f > 0.0 ? (1.0 - b.f) * w0 + b.f * width(b.k + 1) : w0;
}

// The bin whose emission energies a step draws from: k + 1 with the share of its term.
template <class Width>
int sampled_bin(const EventContext& ctx, const Bins& b, Width width) {
  if (!(b.f > 0.0)) return b.k;
  const double w0 = (1.0 - b.f) * width(b.k), w1 = b.f * width(b.k + 1);
  return ctx.rng.RAN() * (w0 + w1) < w1 ? b.k + 1 : b.k;
}

// The improved model's tables: the level-density parameters of every nucleus the chain can reach,
// level densities and widths on the grid of parameters.
void prepare_improved_levels(const TaskSetup& ctx, EvapTables& ev) {
  ImprovedLevels& L = ev.improved;
  const RunParams& p = ctx.params;
  L.on = true;
  const int zc = static_cast<int>(p.ZT) + (p.IPROJ == 1 ? 0 : p.IPROJ == 2 ? 1 : 2);
  const int nc = static_cast<int>(p.AT) - static_cast<int>(p.ZT) +
                 (p.IPROJ == 2   ? 0
                  : p.IPROJ == 1 ? 1
                                 : 2);
  // A channel leads at most two neutrons and two protons beyond the separation-energy grid.
  L.NN = ctx.nuc.NA + 2;
  L.NZ = ctx.nuc.NZ + 2;
  L.nuclei.assign(static_cast<std::size_t>(L.NN * L.NZ), {});
  for (int iz = 1; iz <= L.NZ; ++iz)
    for (int in = 1; in <= L.NN; ++in) {
      const int z = std::max(zc - (iz - 1), 1), n = std::max(nc - (in - 1), 1);
      L.nuclei[static_cast<std::size_t>((in - 1) + L.NN * (iz - 1))] =
          level_density_parameters(z, z + n);
    }
  const double at = p.AT;
  const LevelDensityParameters target =
      level_density_parameters(static_cast<int>(p.ZT), static_cast<int>(p.AT));
  L.a_lo = 0.01 * at;
  L.ln_step = std::log(35.0) / (LD_GRID - 1);  // up to 0.35 A
  L.K = ev.K;
  L.M = std::min(NLEV, 5 * ev.K + 1);
  const double a_hi = L.a_lo * std::exp(L.ln_step * (LD_GRID - 1));
  const double shift = 2.0 * std::sqrt(a_hi * 0.1 * L.M);  // keeps every density below about 1
  const double pairing = 12.0 / std::sqrt(at);
  L.rho.assign(static_cast<std::size_t>(LD_GRID * 3 * L.M), 0.0);
  L.width.assign(static_cast<std::size_t>(LD_GRID * 3 * 7 * L.K), 0.0);
  const Table2<float, 1, NINV, 1, 6>& sig = ctx.nuc.SIGINV;
  // Gamma emission weighs its final states by 3 eps^3 f_E1(eps) (a dipole photon reaches three
  // spins); the particle weights SIGINV stand for Gamma rho divided by 2 m_n / (pi hbar c)^2 with
  // the cross-section in mb (4.890e-4 / MeV).
  L.gamma = ctx.fixed.model.uses(ModelPart::gamma);
  L.gamma_weight.assign(static_cast<std::size_t>(NINV), 0.0);
  const DipoleResonance gdr = dipole_resonance(static_cast<int>(p.ZT), static_cast<int>(p.AT));
  for (int i = 1; i <= NINV; ++i) {
    const double e = (i - 0.5) * ev.DE;
    L.gamma_weight[static_cast<std::size_t>(i - 1)] =
        3.0 * e * e * e * e1_strength(gdr, e) * ev.DE / WEISSKOPF_UNIT;
  }
  auto weight = [&](int i, int j) {
    return j <= 6 ? static_cast<double>(sig(i, j))
                  : L.gamma_weight[static_cast<std::size_t>(i - 1)];
  };
  for (int g = 0; g < LD_GRID; ++g) {
    const double a = L.a_lo * std::exp(L.ln_step * g);
    for (int c = 0; c < 3; ++c) {
      double* rho = &L.rho[static_cast<std::size_t>((g * 3 + c) * L.M)];
      for (int m = 1; m <= L.M; ++m) {
        const double ustar = 0.1 * m - 0.05 - (c - 1) * pairing;
        rho[m - 1] = fermi_gas_density(a, ustar, at, target.atilde, shift);
      }
      for (int j = 1; j <= 7; ++j)
        for (int k = 1; k <= L.K; ++k) {
          const int n = std::min(k, ev.KMAX);
          const int m =
              std::min(static_cast<int>(10.0f * static_cast<float>(k - 1) * ev.DE + 0.05f), L.M);
          if (m < 1) continue;
          double sum = 0.0;
          for (int i = 1; i <= n && m - 5 * (i - 1) >= 1; ++i)
            sum += weight(i, j) * rho[m - 5 * (i - 1) - 1];
          L.width[L.width_index(g, c, j, k)] = sum;
        }
    }
  }
  L.log_width.resize(L.width.size());
  for (std::size_t i = 0; i < L.width.size(); ++i) L.log_width[i] = std::log(L.width[i]);
}

// Where a step of the improved model reads its widths: two neighbouring grid points and the
// weight of the upper one, in the pairing class of the nucleus reached.
struct GridPoint {
  int g = 0, c = 1;
  double f = 0;
};

// The improved model's width of channel j (7: a gamma) at available energy U (in bins b, b.k >= 1):
// the level density of the nucleus the channel leads to, at the parameter a of its excitation.
double improved_width(const ImprovedLevels& L, const EventState& s, int j, float U, const Bins& b,
                      GridPoint& at) {
  const int in = j <= 6 ? s.IREMN + mass_number_e(j) - charge_e(j) : s.IREMN;
  const int iz = j <= 6 ? s.IREMZ + charge_e(j) : s.IREMZ;
  const LevelDensityParameters& d = L.nucleus(in, iz);
  const double a = level_density_a(d, U - d.pairing);
  const double x = std::clamp(std::log(a / L.a_lo) / L.ln_step, 0.0, LD_GRID - 1.000001);
  at.g = static_cast<int>(x);
  at.f = x - at.g;
  at.c = d.chi + 1;
  return interpolated_width(b, [&](int k) {
    const int kk = std::min(k, L.K);
    const std::size_t i0 = L.width_index(at.g, at.c, j, kk),
                      i1 = L.width_index(at.g + 1, at.c, j, kk);
    const double w0 = L.width[i0], w1 = L.width[i1];
    if (w0 > 0.0 && w1 > 0.0)
      return std::exp((1.0 - at.f) * L.log_width[i0] + at.f * L.log_width[i1]);
    return (1.0 - at.f) * w0 + at.f * w1;
  });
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
  ev.smooth = ctx.fixed.model.uses(ModelPart::smooth_widths);

  INVCRS(p.ZT, p.AT, ev.DE, ctx.nuc.SIGINV, ctx.iout(),
         ctx.fixed.model.uses(ModelPart::light_inverse));
  ev.PRESIG.fill(0.0);
  if (ctx.fixed.model.uses(ModelPart::exciton)) {
    const double de = ev.DE;
    for (int j = 1; j <= 2; ++j)
      for (int i = 1; i <= NINV; ++i)
        ev.PRESIG(i, j) = static_cast<double>(ctx.nuc.SIGINV(i, j)) / ((i - 0.5) * de * de);
  }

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
  ev.improved = ImprovedLevels{};
  if (ctx.fixed.model.uses(ModelPart::level_density)) prepare_improved_levels(ctx, ev);
  ev.fermi = FermiTables{};
  if (ctx.fixed.model.uses(ModelPart::fermi_breakup)) prepare_fermi_tables(ev.fermi);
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

namespace {

// The emission energy (a bin centre) at available energy bin k, from the widths width(k) and the
// level densities rho(m) of the nucleus reached; `u` draws the uniform numbers.
template <class Width, class Rho>
float sample_energy(const EventContext& ctx, int k, double u, int rows, Width width, Rho rho) {
  const EvapTables& ev = ctx.evap;
  float ek = static_cast<float>(k - 1) * ev.DE;
  if (k < 1) return 0.0f;
  double target = u * width(k);
  if (k > ev.KMAX) k = ev.KMAX;
  int m = std::min(static_cast<int>(10.0f * ek + 0.05f), rows);
  if (m < 1) return 0.0f;
  double sum = 0.0;
  int i = 1;
  bool reached = false;
  for (;;) {
    sum += rho(i, m);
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

// The improved model's emission energy: from one of the two grid points of the step, drawn with
// the weights of the interpolation, in one of its bins b.
float improved_sample(const EventContext& ctx, int j, const Bins& b, const GridPoint& at) {
  const ImprovedLevels& L = ctx.evap.improved;
  const double u = ctx.rng.RAN();
  const int g = at.g + (ctx.rng.RAN() < at.f ? 1 : 0);
  const int k = std::min(
      sampled_bin(ctx, b, [&](int kk) { return L.width_at(g, at.c, j, std::min(kk, L.K)); }), L.K);
  return sample_energy(
      ctx, k, u, L.M, [&](int kk) { return L.width_at(g, at.c, j, kk); },
      [&](int i, int m) {
        const double w = j <= 6 ? static_cast<double>(ctx.nuc.SIGINV(i, j))
                                : L.gamma_weight[static_cast<std::size_t>(i - 1)];
        return w * L.rho_at(g, at.c, m);
      });
}

// The emission energy of channel j from the tables of a common level density, in bin k.
float table_sample(const EventContext& ctx, int j, int k, double u) {
  const EvapTables& ev = ctx.evap;
  return sample_energy(
      ctx, k, u, NLEV, [&](int kk) { return ev.WIDTH(kk, j); },
      [&](int i, int m) { return static_cast<double>(ctx.nuc.SIGINV(i, j)) * ev.RHOLEV(m, j); });
}

// With smooth widths an emission energy spreads evenly over its bin (never beyond the available
// energy U), so that the excitations a chain leaves do not fall on a comb tied to U, whose teeth
// would cross the next channel's threshold in steps as U grows.
float spread_in_bin(const EventContext& ctx, float centre, float U) {
  if (!ctx.evap.smooth) return centre;
  const float lo = centre - 0.5f * ctx.evap.DE;
  const float hi = std::max(lo, std::min(centre + 0.5f * ctx.evap.DE, U));
  return std::min(lo + ctx.rng.RAN() * (hi - lo), U);
}

}  // namespace

float EVSAMP(const EventContext& ctx, int j, float U) {
  const int k = energy_bin(U, ctx.evap.DE);
  const double u = ctx.rng.RAN();
  return table_sample(ctx, j, k, u);
}

void count_removed(EventState& s) {
  s.IREMN = s.cascade_neutrons() + s.NEVN + s.NEVD + s.NEVH + 2 * s.NEVT + 2 * s.NEVA + 1;
  s.IREMZ = s.cascade_protons() + s.NEVP + s.NEVD + s.NEVT + 2 * s.NEVH + 2 * s.NEVA + 1;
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
  const bool improved = ev.improved.on;
  for (;;) {
    count_removed(s);
    if (s.IREMN > nd.NA || s.IREMZ > nd.NZ) {
      ++ctx.counters.NDIMAT;
      break_up_unbound(ctx);
      return;
    }
    float U[7];
    double cum[7] = {0.0};
    GridPoint at[7];
    Bins bins[7];
    for (int j = 1; j <= 6; ++j) {
      U[j] = s.EXC - nd.QBON(s.IREMN, s.IREMZ, j);
      bins[j] = width_bins(ev, U[j]);
      double w = 0.0;
      if (bins[j].k >= 1)
        w = improved ? improved_width(ev.improved, s, j, U[j], bins[j], at[j])
                     : interpolated_width(bins[j], [&](int k) { return ev.WIDTH(k, j); });
      cum[j] = cum[j - 1] + w;
    }
    const double total = cum[6];
    if (total == 0.0) {
      break_up_unbound(ctx);
      return;
    }
    if (improved && ev.improved.gamma) {
      // A gamma competes while a particle can still leave; it takes energy and nothing else.
      GridPoint g;
      const Bins b = width_bins(ev, s.EXC);
      const double wg = b.k >= 1 ? improved_width(ev.improved, s, 7, s.EXC, b, g) : 0.0;
      if (ctx.rng.RAN() * (total + wg) < wg) {
        s.EXC -= spread_in_bin(ctx, improved_sample(ctx, 7, b, g), s.EXC);
        continue;
      }
    }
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
    float e = 0.0f;
    if (improved) {
      e = improved_sample(ctx, ch, bins[ch], at[ch]);
    } else {
      const double ue = ctx.rng.RAN();
      e = table_sample(ctx, ch, sampled_bin(ctx, bins[ch], [&](int k) { return ev.WIDTH(k, ch); }),
                       ue);
    }
    e = spread_in_bin(ctx, e, U[ch]);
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
