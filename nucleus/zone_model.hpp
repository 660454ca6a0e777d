// The zoned target nucleus of one task: radii, densities, Fermi momenta and energies of the
// cascade particle types, the outside region, cut-off energies and the task's constants.
#pragma once

#include "base/tables.hpp"

namespace velmo {

inline constexpr int MAXZONE = 33;

struct ZoneModel {
  int NZONE = 0;
  Table1<float, 1, MAXZONE> DENREL;  // density relative to the centre, at the outer radius
  Table1<float, 1, MAXZONE> DENZ;    // nucleon density, fm^-3
  Table1<float, 1, MAXZONE> RZ;      // outer radius of zone k, fm
  // Fermi momenta and kinetic energies by cascade type t = 1 neutron, 2 proton, 3 alpha,
  // 4 mass-3 cluster; TF(t, NZONE + 1) is the region outside the nucleus.
  Table2<float, 1, 4, 1, MAXZONE> PF;
  Table2<float, 1, 4, 1, MAXZONE + 1> TF;
  float RC = 0;                                                    // 1.25 AT^(1/3)
  float FRACP = 0, FRACN = 0, FRACPA = 0, FRACNA = 0, FALPHA = 0;  // scatterer fractions
  float QN = 0, QP = 0;        // neutron and proton separation energies of the compound nucleus
  float BPROJ = 0;             // separation energy of the projectile from the compound nucleus
  float AMPROJ = 0;            // projectile rest mass
  float VP = 0, VAL = 0;       // Coulomb terms of protons and alphas
  Table1<float, 1, 3> BONCUT;  // cut-off energies of neutrons, protons, alphas
  float CSGEOM = 0;            // geometric reaction cross-section, barn
  float EDISP = 0;             // displacement threshold of the target element, keV
  float REFMAX = 0;            // reflections allowed per event
  float DIVFP = 0;             // divisions of the free path (printed only)

  // Outer radius of zone k, with RZ(0) = 0 for the centre.
  float rz(int k) const { return k == 0 ? 0.0f : RZ(k); }
  float radius() const { return RZ(NZONE); }
};

}  // namespace velmo
