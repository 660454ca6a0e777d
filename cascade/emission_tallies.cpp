/*
 * Tallies emitted particles by energy bin and by angular and energy windows. set_emission_grids
 * must build the grids before MEMPRE, for precompound particles, and MEMEQ, for equilibrium ones,
 * add to them. MEMPRE logs each particle it bins, so take_back_precompound can subtract the
 * particles of a rejected event. Energy and angle overflows are counted and printed; MEMEQ stops
 * the run once either count reaches OVERFLOW_STOP.
 */
#include "cascade/emission_tallies.hpp"

#include <cmath>
#include <string>

#include "base/errors.hpp"
#include "base/particles.hpp"
#include "cascade/context.hpp"

namespace velmo {
using namespace velmo::literals;

namespace {

// First energy bin i with tw <= EGRID(i); 0 above the last edge.
int energy_bin(const EmissionTallies& s, float tw) {
  // Bin i covers (EGRID(i-1), EGRID(i)], and bin 1 takes only tw <= 0: with 10 MeV edges, tw = 15
  // falls in bin 3.
  for (int i = 1; i <= 21; ++i)
    if (tw <= s.EGRID(i)) return i;
  return 0;
}

// Angular windows and energy windows of one particle, counted `add` times (-1: taken back).
// Returns false on an angle overflow.
bool tally_windows(const CascadeContext& ctx, EmissionTallies& s, int t, int i, float tw,
                   float qcos, Count add = 1) {
  const RunParams& p = ctx.params;
  // The windows can overlap, so one particle may count in several.
  for (int w = 1; w <= ctx.fixed.NANGDD; ++w)
    if (s.CWIN(w, 1, t) <= qcos && qcos <= s.CWIN(w, 2, t)) s.SPWIN(i, w, t) += add;
  for (int v = 1; v <= ctx.fixed.NWIN; ++v) {
    if (!(p.THLO(v, t) <= tw && tw <= p.THHI(v, t))) continue;
    // CBIN falls from cos 10 degrees: the first j with qcos >= CBIN(j) is the 10-degree bin. A
    // 25-degree cosine gives j = 3; a qcos below -1 leaves j at 19.
    int j = 1;
    while (j <= 18 && !(qcos >= s.CBIN(j))) ++j;
    // Later energy windows are then left uncounted.
    if (j > 18) return false;
    s.ANWIN(j, v, t) += add;
  }
  return true;
}

float cosine(float px, float py, float pz) { return pz / std::sqrt(px * px + py * py + pz * pz); }

}  // namespace

void set_emission_grids(const RunParams& p, const ZoneModel& z, const NucData& nuc,
                        EmissionTallies& s) {
  // The 20 bins reach T0 + BPROJ - smin: 100 + 8 - 6 gives 5.1 MeV bins.
  float smin = std::min(std::min(z.BPROJ, z.QN), std::min(z.QP, nuc.QBON(1, 1, 6)));
  float degrid = (p.T0 + z.BPROJ - smin) / 20.0f;
  s.EGRID(1) = 0.0f;
  for (int i = 2; i <= 21; ++i) s.EGRID(i) = static_cast<float>(i - 1) * degrid;
  const float deg = constants::PI / 180.0f;
  for (int j = 0; j <= 18; ++j) s.CBIN(j) = std::cos(static_cast<float>(10 * j) * deg);
  for (int t = 1; t <= 3; ++t)
    for (int w = 1; w <= 9; ++w) {
      float a = p.ANGDD(w, t);
      // A window spans ANGDD ± 4 degrees, clamped to 0..180; index 1 holds the smaller cosine, the
      // larger angle.
      s.CWIN(w, 1, t) = std::cos(std::min(a + 4.0f, 180.0f) * deg);
      s.CWIN(w, 2, t) = std::cos(std::max(a - 4.0f, 0.0f) * deg);
    }
}

void MEMPRE(const CascadeContext& ctx, int t, float px, float py, float pz, float tw) {
  // Only types whose ISTORE is 1 are tallied.
  if (ctx.params.ISTORE(t) != 1) return;
  EmissionTallies& s = ctx.tally;
  float qcos = cosine(px, py, pz);
  int i = energy_bin(s, tw);
  if (i == 0) {
    ++s.NOVERE;
    ctx.iout().write("(1X,'CONTROL MEMPRE ( ENERGY )','  TW=',E14.5)"_f, tw);
    return;
  }
  PrecompoundLog& log = s.pre_log;
  // The log stores at most PRE_LOG entries, but n counts every particle, so a log too full to undo
  // can be detected.
  if (log.n < PRE_LOG) log.entry[static_cast<std::size_t>(log.n)] = {px, py, pz, tw, t};
  ++log.n;
  s.SPPRE(i, t) += 1;
  if (!tally_windows(ctx, s, t, i, tw, qcos)) {
    ++s.NOVERA;
    ctx.iout().write("('CONTROL MEMPRE (ANGULAR) ','QCOS=',E14.5)"_f, qcos);
  }
}

void take_back_precompound(const CascadeContext& ctx) {
  EmissionTallies& s = ctx.tally;
  PrecompoundLog& log = s.pre_log;
  if (log.n > PRE_LOG)
    throw RunStop("an event rejected after its cascade had tallied more than " +
                  std::to_string(PRE_LOG) + " precompound particles, which cannot be taken back");
  for (int k = 0; k < log.n; ++k) {
    const PrecompoundLog::Entry& e = log.entry[static_cast<std::size_t>(k)];
    // Logged particles all had a nonzero bin, and the same tw gives the same bin again.
    const int i = energy_bin(s, e.tw);
    s.SPPRE(i, e.t) -= 1;
    tally_windows(ctx, s, e.t, i, e.tw, cosine(e.px, e.py, e.pz), -1);
  }
  log.n = 0;
}

void MEMEQ(const CascadeContext& ctx, float tw, int t, float vrx, float vry, float vrz) {
  EmissionTallies& s = ctx.tally;
  float m = rest_mass_c(t);
  // Relativistic momentum from the kinetic energy tw.
  float p = std::sqrt(tw * (2.0f * m + tw));
  float c = 1.0f - 2.0f * ctx.rng.RAN();
  float phi = constants::TWOPI * ctx.rng.RAN();
  float sn = std::sqrt(1.0f - c * c);
  // An isotropic emission added to the momentum m times the recoil velocity (vrx, vry, vrz).
  float px = m * vrx + p * (sn * std::cos(phi));
  float py = m * vry + p * (sn * std::sin(phi));
  float pz = m * vrz + p * c;
  float qcos = pz / std::sqrt(px * px + py * py + pz * pz);
  int i = energy_bin(s, tw);
  if (i == 0) {
    ++s.NOVERE;
    ctx.iout().write("(' CONTROL MEMEQ  ( ENERGY )','  TW=',E14.5)"_f, tw);
    if (s.NOVERE >= OVERFLOW_STOP) throw RunStop("equilibrium energy overflows");
    return;
  }
  s.SPEQ(i, t) += 1;
  if (!tally_windows(ctx, s, t, i, tw, qcos)) {
    ++s.NOVERA;
    ctx.iout().write("(' CONTROL MEMEQ  (ANGULAR) ','QCOS=',E14.5)"_f, qcos);
    if (s.NOVERA >= OVERFLOW_STOP) throw RunStop("equilibrium angle overflows");
  }
}

}  // namespace velmo
