// Separation energies near the compound nucleus from the Myers-Swiatecki liquid-drop formula
// (Lysekil form) with pairing and a deformation-damped shell correction, overridden by the
// experimental mass table wherever it holds all the nuclides involved.
#pragma once

#include "nucdata/mass_table.hpp"
#include "nucdata/nucdata.hpp"

namespace velmo {

// The mass excess of a nucleus with Z protons and N neutrons, in its three parts (MeV):
// EXMSL = liquid_drop - pairing + shell.  pairing is +11/sqrt(A) for even Z and even N, 0 for odd
// A and -11/sqrt(A) for odd Z and odd N; shell is 0 when the deformation search fails.
struct MslMass {
  float liquid_drop = 0;
  float pairing = 0;
  float shell = 0;
};
MslMass msl_mass(int Z, int N);

// Fills EXMSL for IA = 1..NA+2, IZ = 1..NZ+2 and BNDMSL for IZ = 1..NZ, IA = 1..NA of the
// compound nucleus (ZC, AC) (integer parts: Z = ZC, N = AC - ZC), then replaces the separation
// energies of every grid point whose parent and four daughters are all in `table`.
// Requires NZ <= MSL_MAX_NZ and NA <= MSL_MAX_NA; a window of 0 steps fills nothing.
void MSLBND(float ZC, float AC, int NZ, int NA, MslTables& out,
            const MassTable& table = experimental_mass_table());

}  // namespace velmo
