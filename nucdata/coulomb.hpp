// Coulomb barriers of the improved model: the barrier a charged particle meets when it leaves a
// nucleus or enters it, and its transmission.
#pragma once

namespace velmo {

// e^2 / (4 pi eps0), MeV fm.
inline constexpr double E2_MEV_FM = 1.439964;
// hbar c, MeV fm.
inline constexpr double HBARC_MEV_FM = 197.3270;

// The Coulomb barrier, MeV, between a nucleus of charge Z and mass number A and a particle of
// charge z (1 or 2) and mass number a: the barrier radii of the Chatterjee, Murthy and Gupta
// inverse cross-sections, 1.5 A^(1/3) fm for singly charged particles and 1.5 A^(1/3) + 1.2 fm
// for doubly charged ones.  0 for a neutral particle or a nucleus without charge.
double coulomb_barrier(int z, double Z, double A);

// The barrier radius, fm, of coulomb_barrier.
double barrier_radius(int z, double A);

// The probability that a particle of reduced mass mu (MeV) and kinetic energy E (MeV, the energy
// far from the nucleus) passes a Coulomb barrier of height V (MeV) at radius R (fm): 1 at or
// above the barrier; below it, exp(-G) with the WKB (Gamow) exponent of the Coulomb potential
// V R / r from R outwards, G = 2 sqrt(2 mu V) R / (hbar c) (arccos(sqrt x) / sqrt x - sqrt(1 - x)),
// x = E / V.  0 for E <= 0.
double coulomb_transmission(double E, double V, double R, double mu);

}  // namespace velmo
