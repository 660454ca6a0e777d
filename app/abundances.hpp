// The isotopic composition of the natural elements, H to Bi, for targets named "Fe-nat": the
// representative isotopic compositions of IUPAC's Commission on Isotopic Abundances and Atomic
// Weights (Meija et al., Pure Appl. Chem. 88 (2016) 293), read at build time from the table
// data/natural-abundances.dat.
#pragma once

#include <span>

namespace velmo {

struct NaturalIsotope {
  int Z;
  int A;
  double percent;  // atom per cent in the natural element
};

// Every row, by Z and then A.
std::span<const NaturalIsotope> natural_isotopes();
// The isotopes of element Z; empty when Z has no stable isotope or lies outside H..Bi.
std::span<const NaturalIsotope> natural_isotopes(int Z);

// Natural isotopes below this abundance (a fraction) are left out of a natural target; the run
// says which and how much they weigh, and renormalises the others.
inline constexpr double NATURAL_THRESHOLD = 0.001;

}  // namespace velmo
