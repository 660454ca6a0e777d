// The Cameron binding-energy table: mass excesses ATO of every nuclide between the compound
// nucleus and Z = 1, N = 1, and from them the separation energies QBON of the six evaporated
// particles.
#pragma once

#include "base/params.hpp"
#include "base/printer.hpp"
#include "nucdata/nucdata.hpp"

namespace velmo {

// The fewest neutron and proton steps (NA, NZ) of a grid: the compound nucleus needs at least
// MIN_GRID_STEPS + 2 neutrons and as many protons.
inline constexpr int MIN_GRID_STEPS = 6;

// Neutrons and protons of the compound nucleus: the target's (ZT and AT - ZT truncated) with the
// projectile's.
struct Compound {
  int N = 0, Z = 0;
};
Compound compound_nucleus(const RunParams& p);

// Builds ATO, QBON, NA, NZ (and INNUCL, IZNUCL) from ZT, AT and IPROJ.  A compound nucleus with
// more than MAXN neutrons or MAXP protons, or a grid with NA or NZ below MIN_GRID_STEPS, writes
// its message on iout and stops the run (RunStop).
void PRECAM(const RunParams& p, NucData& nd, Printer& iout);

// Mass excesses of the emitted particles in the order of K (n, p, d, t, helium-3, alpha), MeV.
float particle_mass_excess(int K);

}  // namespace velmo
