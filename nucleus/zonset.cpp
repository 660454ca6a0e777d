#include "nucleus/zonset.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/errors.hpp"
#include "base/particles.hpp"
#include "base/stop.hpp"
#include "nucdata/coulomb.hpp"

namespace velmo {
using namespace velmo::literals;

namespace {

constexpr float DENREL_10[10] = {0.9f, 0.8f, 0.5f, 0.3f, 0.2f, 0.1f, 0.075f, 0.05f, 0.025f, 0.01f};
constexpr float DENREL_33[33] = {
    0.98f,  0.95f,   0.9f,    0.85f,   0.8f,    0.75f,   0.7f,  0.6f,   0.5f,   0.4f,   0.3f,
    0.2f,   0.1f,    0.08f,   0.06f,   0.04f,   0.02f,   0.01f, 0.008f, 0.006f, 0.004f, 0.002f,
    0.001f, 0.0008f, 0.0006f, 0.0004f, 0.0002f, 0.0001f, 8e-5f, 6e-5f,  4e-5f,  2e-5f,  1e-5f};

// Displacement threshold of the target element, keV.
float displacement_threshold(int z) {
  switch (z) {
    case 4:
    case 6: return 0.031f;
    case 12:
    case 14:
    case 82: return 0.025f;
    case 13: return 0.027f;
    case 40:
    case 41: return 0.04f;
    case 42:
    case 47: return 0.06f;
    case 73:
    case 74: return 0.09f;
    case 79: return 0.03f;
    default: return 0.04f;
  }
}

// Writes a line on the console, and on the main output when IREAC > 0.
template <class... A>
void zone_line(const TaskSetup& ctx, const Format& f, const A&... v) {
  ctx.console().write(f, v...);
  if (ctx.params.IREAC > 0) ctx.iout().write(f, v...);
}

void write_cutoffs(const TaskSetup& ctx) {
  const ZoneModel& z = ctx.zone;
  ctx.console().write(
      "(1X,' QN=',F6.2,' QP=',F6.2,' BONCUT(1)=',F6.2,' (2)=',F6.2,' (3)=',F6.2,' TF(max)=',F6.2,' BONNE=',F6.2,' VP=',F6.2)"_f,
      z.QN, z.QP, z.BONCUT(1), z.BONCUT(2), z.BONCUT(3), z.TF(1, z.NZONE + 1), ctx.fixed.BONNE,
      z.VP);
}

}  // namespace

void ZONSET(const TaskSetup& ctx, int& KZONESC) {
  RunParams& p = ctx.params;
  ZoneModel& z = ctx.zone;
  const NucData& nd = ctx.nuc;

  // 1. Scheme.
  if (KZONESC == 0) KZONESC = 1;
  if (KZONESC != 1 && KZONESC != 2) {
    stop_run(ctx.console(), ctx.iout(), "invalid zone scheme",
             "(' Parameter KZONESC =',I5,' is not valid')"_f, KZONESC);
  }
  z.NZONE = KZONESC == 1 ? 10 : 33;
  for (int k = 1; k <= z.NZONE; ++k)
    z.DENREL(k) = KZONESC == 1 ? DENREL_10[k - 1] : DENREL_33[k - 1];

  // 2. Scatterer fractions.
  z.FRACP = p.ZT / p.AT;
  z.FRACN = (p.AT - p.ZT) / p.AT;
  float d = p.AT - 3.0f * p.AT * p.RALPHA;
  z.FRACPA = (p.ZT - 2.0f * p.RALPHA * p.AT) / d;
  z.FRACNA = (p.AT - p.ZT - 2.0f * p.RALPHA * p.AT) / d;
  z.FALPHA = p.RALPHA * p.AT / d;
  p.RALPHA = z.FALPHA;
  ctx.console().write("(1X,'ONE=',F12.8)"_f, z.FRACPA + z.FALPHA + z.FRACNA);

  // 3. Radii constants.
  float a3 = std::cbrt(p.AT);
  z.RC = 1.25f * a3;

  // The half-density radius: 1.07 A^(1/3) as specified; with the nucleon number, the radius c at
  // which the Woods-Saxon density of central value 0.17 / fm^3 and diffuseness 0.545 fm holds A
  // nucleons, (4 pi / 3) rho0 (c^3 + pi^2 a^2 c) = A.
  float c_half = 1.07f * a3;
  if (ctx.fixed.model.uses(ModelPart::nucleon_number)) {
    const double k = p.AT / (4.0 / 3.0 * constants::PI * 0.17),
                 b = std::pow(constants::PI * 0.545, 2);
    double c = std::cbrt(k);
    for (int i = 0; i < 50; ++i) c -= (c * c * c + b * c - k) / (3.0 * c * c + b);
    c_half = static_cast<float>(c);
  }

  // 4, 5. Zone table.
  zone_line(ctx,
            "(1X,'ZONE RADIUS  DENS ',' PF(P) PF(N)  PF(A) TF(P) TF(N) TF(A) PF(Eff) TF(Eff)')"_f);
  for (int k = 1; k <= z.NZONE; ++k) {
    float v = z.DENREL(k);
    z.DENZ(k) = 0.17f * v;
    z.RZ(k) = c_half + 0.545f * std::log((1.0f - v) / v);
    float rhop = z.FRACP * z.DENZ(k);
    float rhon = z.FRACN * z.DENZ(k);
    float pfp = 610.4688f * std::cbrt(rhop);
    float tfp = 198.45673f * std::pow(rhop, 2.0f / 3.0f);
    float pfn = 610.4688f * std::cbrt(rhon);
    float tfn = 198.45673f * std::pow(rhon, 2.0f / 3.0f);
    float tfe = z.FRACP * tfp + z.FRACN * tfn;
    float pfe = std::sqrt(1877.8528f * tfe);
    z.TF(3, k) = 4.0f * tfe;
    z.PF(3, k) = std::sqrt(4.0f * tfe * 7452.0f);
    z.TF(4, k) = 3.0f * tfe;
    z.PF(4, k) = std::sqrt(3.0f * tfe * 5589.0f);
    zone_line(ctx, "(1X,1X,I2,1X,F7.2,F7.4,2F6.1,F7.1,3F6.1,2F8.2)"_f, k, z.RZ(k), z.DENZ(k), pfp,
              pfn, z.PF(3, k), tfp, tfn, z.TF(3, k), pfe, tfe);
    z.PF(1, k) = z.PF(2, k) = pfe;
    z.TF(1, k) = z.TF(2, k) = tfe;
  }

  // 6. Projectile mass.
  z.AMPROJ = p.IPROJ == 2 ? 938.2796f : p.IPROJ == 3 ? 3728.35f : 939.5731f;

  // 7. Geometric cross-section, barn.
  float r = z.RZ(z.NZONE);
  float rr = r + 4.552f / std::sqrt(p.T0);
  z.CSGEOM = constants::PI_FM2_IN_BARN * (rr * rr);
  if (ctx.fixed.model.uses(ModelPart::entry_barrier) && p.IPROJ != 1) {
    // A charged projectile is turned away by the target's Coulomb field unless its centre-of-mass
    // energy carries it over the barrier: the sharp-cutoff factor 1 - V/E.
    const int zp = p.IPROJ == 3 ? 2 : 1;
    const double ap = p.IPROJ == 3 ? 4.0 : 1.0;
    const double ecm = p.T0 * p.AT / (p.AT + ap);
    const double v = coulomb_barrier(zp, p.ZT, p.AT);
    z.CSGEOM = static_cast<float>(z.CSGEOM * std::max(0.0, 1.0 - v / ecm));
  }

  // 8. Outside region and the separation energies of the compound nucleus.
  const int out = z.NZONE + 1;
  z.QN = nd.QBON(1, 1, 1);
  z.QP = nd.QBON(1, 1, 2);
  const float mean_level = -(z.FRACP * z.QP + z.FRACN * z.QN);
  // With the nucleon wells each kind of nucleon sits in a well its own separation energy below the
  // Fermi energy, so that a charge exchange (p, n) or (n, p) takes its Q value from the nucleon
  // that leaves; otherwise both share the mean level.
  const bool wells = ctx.fixed.model.uses(ModelPart::nucleon_wells);
  z.TF(1, out) = wells ? -z.QN : mean_level;
  z.TF(2, out) = wells ? -z.QP : mean_level;
  z.TF(3, out) = -nd.QBON(1, 1, 6);
  z.TF(4, out) = -(nd.QBON(1, 1, 4) + nd.QBON(1, 1, 5)) / 2.0f;
  z.BPROJ = p.IPROJ == 2 ? z.QP : p.IPROJ == 3 ? nd.QBON(1, 1, 6) : z.QN;

  // 9. Coulomb terms.
  z.VP = p.ZT / z.RC;
  z.VAL = 0.21f * p.ZT + 2.5f;
  ctx.console().write("(1X,10X,'VP=',F6.1,' VAL=',F6.1)"_f, z.VP, z.VAL);

  // 10, 11. Cut-off energies, then their correction (which the wells never need: their levels
  // are the separation energies already).
  const float bonne = ctx.fixed.BONNE;
  z.BONCUT(1) = bonne - z.TF(1, out);
  z.BONCUT(2) = z.VP - z.TF(2, out) + bonne;
  z.BONCUT(3) = z.VAL - z.TF(3, out) + bonne;
  write_cutoffs(ctx);
  if (z.QN > -z.TF(1, out)) z.BONCUT(1) = z.QN + bonne;
  if (z.QP > -z.TF(2, out)) z.BONCUT(2) = z.QP + z.VP + bonne;
  write_cutoffs(ctx);

  // 12. (The grids of the emission tallies are set after the zones: set_emission_grids.)
  z.REFMAX = 100.0f;
  z.DIVFP = 3.0f;

  // 13.
  zone_line(ctx, "(1X,' Average binding energy ',E12.5)"_f, mean_level);

  // 14. Displacement threshold.
  z.EDISP = displacement_threshold(static_cast<int>(p.ZT + 0.0001f));
}

}  // namespace velmo
