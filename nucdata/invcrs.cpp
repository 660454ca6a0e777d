/*
 * Builds the inverse cross-section table of INVCRS from the Chatterjee parameter sets: the neutron
 * form from its own formula, the proton and alpha forms through charged_form, and their thresholds
 * from COULCH. A missing threshold (for the alpha, only when smooth_alpha is off) or a form that
 * turns negative on the grid refills the table with sharp-cutoff forms. Tritons and helium-3 then
 * copy the deuteron and alpha columns, and every column is scaled by a spin-and-mass factor times
 * e DE.
 */
#include "nucdata/invcrs.hpp"

#include <algorithm>
#include <cmath>

#include "base/errors.hpp"

namespace velmo {
using namespace velmo::literals;

namespace {

// Chatterjee parameters: neutron k0..k6, proton p0..p9, alpha a0..a9.
constexpr float k[7] = {31.05f, -25.91f, 342.4f, 21.89f, 0.223f, 0.673f, 617.4f};
constexpr float pp[10] = {15.72f, 9.65f,  -449.0f, 0.00437f, -16.58f,
                          244.7f, 0.503f, 273.1f,  -182.4f,  -1.872f};
constexpr float aa[10] = {10.95f, -85.2f, 1146.0f, 0.0643f, -13.96f,
                          781.2f, 0.29f,  -304.7f, -470.0f, -8.58f};

// Coefficients of a charged-particle form for the residual mass number m (A - 1 or A - 4) and
// barrier V.
ChargedForm charged_form(const float (&c)[10], float m, float V) {
  // lambda is linear in m; mu and nu scale with m^c6; nu is a quadratic in the barrier V and kappa
  // a quadratic in 1/V.
  ChargedForm f;
  f.V = V;
  f.lambda = c[3] * m + c[4];
  const float mp = std::pow(m, c[6]);
  f.mu = c[5] * mp;
  f.nu = (c[7] + c[8] * V + c[9] * V * V) * mp;
  f.kappa = c[0] + c[1] / V + c[2] / (V * V);
  return f;
}

}  // namespace

ChargedForm chatterjee_proton(float Z, float A) {
  // The residual's charge Z - 1 over a radius of 1.5 (A - 1)^(1/3) fm. For Z 26, A 56: 1.44 * 25 /
  // (1.5 * 3.803) = 6.31 MeV.
  const float Vp = 1.44f * (Z - 1.0f) / (1.5f * std::cbrt(A - 1.0f));
  return charged_form(pp, A - 1.0f, Vp);
}

ChargedForm chatterjee_alpha(float Z, float A) {
  // An alpha is doubly charged, so the factor is 2.88, and its radius gains 1.2 fm.
  const float Va = 2.88f * (Z - 2.0f) / (1.5f * std::cbrt(A - 4.0f) + 1.2f);
  return charged_form(aa, A - 4.0f, Va);
}

float ChargedForm::sigma(float e) const {
  // With Ep = max(e, V), above the barrier (2 - e/Ep)/Ep reduces to 1/e and the kappa term
  // vanishes, leaving lambda e + mu + nu/e. Below the barrier the parabola applies.
  const float Ep = std::max(e, V);
  return lambda * e + mu + nu * (2.0f - e / Ep) / Ep + kappa * (e - Ep) * (e - Ep);
}

std::optional<float> COULCH(const ChargedForm& c, bool alpha, Printer& iout) {
  const float a = c.kappa;
  // Expanding the sub-barrier form in e gives a e^2 + b e + d with these coefficients; its zero is
  // the threshold.
  const float b = c.lambda - 2.0f * c.V * c.kappa - c.nu / (c.V * c.V);
  const float d = c.kappa * c.V * c.V + c.mu + 2.0f * c.nu / c.V;
  if (a == 0.0f) {
    if (alpha)
      iout.write("('ERROR:   SUBROUTINE COULCH  P11A=',E12.5)"_f, a);
    else
      iout.write("('ERROR: SUBROUTINE COULCH  P11P=',E12.5)"_f, a);
    throw RunStop("COULCH: zero quadratic coefficient");
  }
  const float D = b * b - 4.0f * a * d;
  if (D < 0.0f) return std::nullopt;
  const float r1 = (std::sqrt(D) - b) / (2.0f * a);
  const float r2 = -(std::sqrt(D) + b) / (2.0f * a);
  // Since r1 - r2 = sqrt(D)/a, both branches pick r1.
  return a > 0.0f ? std::max(r1, r2) : std::min(r1, r2);
}

void INVCRS(float ZT, float AT, float DE, Table2<float, 1, NINV, 1, 6>& SIGINV, Printer& iout,
            bool smooth_alpha) {
  const float Z = ZT, A = AT;

  // Chatterjee forms.
  const float x = std::cbrt(A - 1.0f);
  // The neutron form is lambda e + mu + nu/e, with its coefficients as polynomials in x = (A -
  // 1)^(1/3).
  const float lamn = k[0] / x + k[1];
  const float mun = k[2] * x + k[3] * x * x;
  const float nun = (k[4] * x * x + k[5]) * x * x + k[6];
  auto sigma_n = [&](float e) { return lamn * e + mun + nun / e; };
  const ChargedForm prot = chatterjee_proton(Z, A);
  const ChargedForm alph = chatterjee_alpha(Z, A);

  // Sharp-cutoff (Blann) quantities.
  const float Rn = 1.21f * (std::pow(A - 1.0f, 0.3333f) + 1.0f);
  const float Rd = 1.21f * (std::pow(A - 2.0f, 0.3333f) + 1.26f);
  const float Ra = 1.21f * (std::pow(A - 4.0f, 0.3333f) + 1.587f);
  const float Gn = 31.42f * Rn * Rn, Gd = 31.42f * Rd * Rd, Ga = 31.42f * Ra * Ra;
  const float Vps = 1.15f * (Z - 1.0f) / (Rn + 1.6f);
  const float Vd = 1.32f * (Z - 1.0f) / (Rd + 1.6f);
  const float Vas = 2.64f * (Z - 2.0f) / (Ra + 1.6f);
  auto shape_n = [&](float e) {
    const float r = 3.4f / std::sqrt(e + 0.5f) + Rn;
    return 31.42f * r * r;
  };
  // 3.4/sqrt(1.5) = 2.776, so the denominator is shape_n(1). F therefore makes the sub-1 MeV shape
  // meet sigma_n at e = 1: F shape_n(1) = lamn + mun + nun.
  const float F = (lamn + mun + nun) / (31.42f * (Rn + 2.7760882f) * (Rn + 2.7760882f));
  auto deuteron = [&](float e) { return e > Vd ? (1.0f - Vd / e) * Gd : 0.0f; };
  // These are bin centres: with DE 0.1, bin 1 is at 0.05 MeV and bin 2 at 0.15 MeV.
  auto energy = [&](int i) { return (static_cast<float>(i) - 0.5f) * DE; };

  // Thresholds of the charged forms, the proton first; without a real threshold the whole table
  // takes the sharp-cutoff forms.
  bool sharp = false;
  float Tp = 0, Ta = 0;
  // The alpha threshold is sought only when the proton one exists. If the alpha form has no real
  // zero, smooth_alpha keeps Ta at 0, so alphas open wherever e > Tp.
  if (auto t = COULCH(prot, false, iout)) {
    Tp = *t;
    if (auto ta = COULCH(alph, true, iout))
      Ta = *ta;
    else
      sharp = !smooth_alpha;
  } else {
    sharp = true;
  }
  if (sharp)
    iout.write("(1X,'FOR ZEFF=',F6.1,' AEFF=',F6.1,' BLANN SHARP CUT','OFF CR SECT IS TAKEN')"_f, Z,
               A);

  SIGINV.fill(0.0f);
  if (!sharp) {
    for (int i = 1; i <= NINV; ++i) {
      // Above 50 MeV the forms keep their 50 MeV value. Below 1 MeV the neutron takes the scaled
      // shape instead of nun/e, which grows without bound as e goes to 0.
      const float e = energy(i), ec = std::min(e, 50.0f);
      const float sn = e < 1.0f ? F * shape_n(e) : sigma_n(ec);
      const float sp = e > Tp ? prot.sigma(ec) : 0.0f;
      const float sa = e > Tp && e > Ta ? alph.sigma(ec) : 0.0f;
      // A single negative value discards the whole smooth table, so the columns never mix the two
      // models.
      if (sn < 0.0f || sp < 0.0f || sa < 0.0f) {
        iout.write("(1X,'FOR Z TREATED BLANN SHARP CUTOFF APPROX. IS USED')"_f);
        sharp = true;
        SIGINV.fill(0.0f);
        break;
      }
      SIGINV(i, 1) = sn;
      SIGINV(i, 2) = sp;
      SIGINV(i, 3) = deuteron(e);
      SIGINV(i, 6) = sa;
    }
  }
  if (sharp) {
    for (int i = 1; i <= NINV; ++i) {
      const float e = energy(i);
      SIGINV(i, 1) = shape_n(e);
      // Sharp cutoff is zero below the barrier and (1 - V/e) times the geometric area above it.
      // Protons use the neutron-radius area Gn; alphas also need e above the proton barrier.
      SIGINV(i, 2) = e > Vps ? (1.0f - Vps / e) * Gn : 0.0f;
      SIGINV(i, 3) = deuteron(e);
      SIGINV(i, 6) = e > Vps && e > Vas ? (1.0f - Vas / e) * Ga : 0.0f;
    }
  }

  // Tritons take the deuteron values and helium-3 the alpha values; then the spin-and-mass
  // factors and e_i DE.
  const float factor[6] = {1.0f - 1.0f / A, 1.0f - 1.0f / A, 3.0f - 6.0f / A,
                           3.0f - 9.0f / A, 3.0f - 9.0f / A, 2.0f - 8.0f / A};
  for (int i = 1; i <= NINV; ++i) {
    SIGINV(i, 4) = SIGINV(i, 3);
    SIGINV(i, 5) = SIGINV(i, 6);
    // For bin 10 with DE 0.1, w = 0.95 * 0.1 = 0.095.
    const float w = energy(i) * DE;
    // Channel j is 1-based on a 0-based array. For A 56 the alpha factor is 2 - 8/56 = 1.857.
    for (int j = 1; j <= 6; ++j) SIGINV(i, j) = SIGINV(i, j) * factor[j - 1] * w;
  }
}

}  // namespace velmo
