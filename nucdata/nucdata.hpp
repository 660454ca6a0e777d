// The nuclear data of a task: the isotope grid with its Cameron mass excesses and the separation
// energies of the six evaporated particles, the mass-formula window near the compound nucleus,
// and the inverse-reaction weights of the evaporation channels.
//
// Isotope grid: index IA counts neutron removals and IZ proton removals from the compound nucleus,
// both from 1 (IA = IZ = 1 is the compound nucleus itself).  Particle index K (numbering E):
// 1 neutron, 2 proton, 3 deuteron, 4 triton, 5 helium-3, 6 alpha.
#pragma once

#include "base/tables.hpp"

namespace velmo {

// Largest neutron and proton numbers covered by the Cameron correction tables CAMN and CAMP.
inline constexpr int MAXN = 130;
inline constexpr int MAXP = 130;
// Extent of each of the first two indices of the separation-energy table QBON.
inline constexpr int QBON_DIM = 200;

// Largest window of the mass formula: proton and neutron steps.
inline constexpr int MSL_MAX_NZ = 9;
inline constexpr int MSL_MAX_NA = 22;

// Bins of the evaporation energy grid.
inline constexpr int NINV = 2000;

// The mass-formula window: mass excesses of the grid nuclei (two extra rows and columns for the
// daughters of alpha emission) and their separation energies.  BNDMSL's last index L: 1 neutron,
// 2 proton, 3 alpha, 4 deuteron.
struct MslTables {
  Table2<float, 1, MSL_MAX_NA + 2, 1, MSL_MAX_NZ + 2> EXMSL;
  Table3<float, 1, MSL_MAX_NZ + 2, 1, MSL_MAX_NA + 2, 1, 4> BNDMSL;
};

struct NucData {
  int INNUCL = 0, IZNUCL = 0;         // neutrons and protons of the compound nucleus
  int NA = 0, NZ = 0;                 // extent of QBON: neutron and proton steps
  Table2<float, 1, 200, 1, 200> ATO;  // Cameron mass excess of grid nucleus (IA, IZ), MeV
  Table3<float, 1, QBON_DIM, 1, QBON_DIM, 1, 6>
      QBON;  // separation energy of particle K from (IA, IZ), MeV
  MslTables msl;
  Table2<float, 1, NINV, 1, 6> SIGINV;  // inverse-reaction weight of bin i, channel j
};

}  // namespace velmo
