// Gamma emission of the improved model: the E1 strength of the giant dipole resonance.
#pragma once

namespace velmo {

// The giant dipole resonance of a nucleus (Z, A): energy E0 = 31.2 A^(-1/3) + 20.6 A^(-1/6) MeV,
// width 0.026 E0^1.91 MeV, and the peak cross-section that exhausts 1.2 times the
// Thomas-Reiche-Kuhn sum 60 N Z / A mb MeV.
struct DipoleResonance {
  double E0 = 0, width = 0, peak_mb = 0;
};
DipoleResonance dipole_resonance(int Z, int A);

// The photo-absorption cross-section of the resonance at gamma energy eps, mb (a Lorentzian:
// peak eps^2 width^2 / ((eps^2 - E0^2)^2 + eps^2 width^2)).
double dipole_cross_section(const DipoleResonance& r, double eps);

// The E1 strength function f(eps) = sigma(eps) / (3 (pi hbar c)^2 eps), 1/MeV^3 (the Brink-Axel
// hypothesis: the same resonance built on every excited state).
double e1_strength(const DipoleResonance& r, double eps);

}  // namespace velmo
