// Inverse-reaction cross-sections of the six evaporation channels (n, p, d, t, helium-3, alpha)
// on the evaporation energy grid: Chatterjee forms for n, p and alpha, sharp-cutoff (Blann) forms
// for deuterons, and the whole table in sharp-cutoff forms when the Chatterjee forms fail.
#pragma once

#include <optional>

#include "base/printer.hpp"
#include "nucdata/nucdata.hpp"

namespace velmo {

// A charged-particle Chatterjee form: lambda e + mu + nu/e above the barrier V, and below it
// lambda e + mu + nu (2 - e/V)/V + kappa (e - V)^2.
struct ChargedForm {
  float lambda = 0, mu = 0, nu = 0, kappa = 0, V = 0;
  float sigma(float e) const;
};

// The Chatterjee forms of protons and alphas on the target (Z, A).
ChargedForm chatterjee_proton(float Z, float A);
ChargedForm chatterjee_alpha(float Z, float A);

// The threshold energy at which the sub-barrier parabola of the form vanishes; no value when it
// has no real zero.  A zero quadratic coefficient writes the error line of the proton (alpha =
// false) or alpha form on iout and stops the run.
std::optional<float> COULCH(const ChargedForm& c, bool alpha, Printer& iout);

// Fills SIGINV(i, j) for bins i = 1..2000 at e_i = (i - 0.5) DE and channels j = 1..6 for the
// target (ZT, AT): inverse cross-section times spin-and-mass factor times e_i DE.  The fallback
// notices go to iout.  An alpha form without a real threshold stays above zero below its barrier
// (light targets); the sharp-cutoff forms then replace every form, unless `smooth_alpha` keeps the
// smooth forms with the alpha open wherever the proton is.
void INVCRS(float ZT, float AT, float DE, Table2<float, 1, NINV, 1, 6>& SIGINV, Printer& iout,
            bool smooth_alpha = false);

}  // namespace velmo
