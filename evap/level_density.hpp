// Level densities of the improved model: the back-shifted Fermi gas with pairing and an
// energy-dependent level-density parameter that damps the shell correction away with rising
// excitation, with global parameters; a constant-temperature form below its matching energy.
#pragma once

namespace velmo {

// The liquid-drop atomic mass excess, MeV, of the nucleus (Z, A), with its mean pairing term.
double liquid_drop_mass_excess(int Z, int A);

// The shell correction, MeV: the measured mass excess less the liquid-drop one; 0 for a nucleus
// whose mass is not measured.
double shell_correction(int Z, int A);

// What the level density of one nucleus needs.
struct LevelDensityParameters {
  double A = 0;        // mass number
  double atilde = 0;   // asymptotic level-density parameter, 1/MeV
  double gamma = 0;    // shell-damping rate, 1/MeV
  double delta_w = 0;  // shell correction, MeV
  int chi = 0;         // +1 even-even, 0 odd mass number, -1 odd-odd
  double pairing = 0;  // the back-shift chi 12/sqrt(A), MeV
};
LevelDensityParameters level_density_parameters(int Z, int A);

// The level-density parameter at excitation U above the back-shift (U* = U - pairing):
// atilde (1 + delta_w (1 - exp(-gamma U*)) / U*), its limit atilde (1 + delta_w gamma) at U* <= 0;
// never below a hundredth of A.
double level_density_a(const LevelDensityParameters& p, double ustar);

// Total level density, 1/MeV, of a Fermi gas of parameter a at excitation U* above the
// back-shift, with the spin cut-off sigma^2 = 0.01389 A^(5/3) / atilde sqrt(a U*):
// exp(2 sqrt(a U*)) / (12 sqrt 2 sigma a^(1/4) U*^(5/4)), times exp(-shift) (a common factor
// that keeps the tables in range).  Below the matching energy UX (and at negative U*) the constant
// temperature form rho(UX) exp((U* - UX)/T), with T from the logarithmic slope at UX.
inline constexpr double UX_MATCH = 2.0;
double fermi_gas_density(double a, double ustar, double A, double atilde, double shift = 0.0);

}  // namespace velmo
