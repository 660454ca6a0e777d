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
// The improved model reaches down to carbon: a compound nucleus of at least
// LIGHT_GRID_STEPS + 2 neutrons and as many protons (n + C-12, p + C-12).
inline constexpr int LIGHT_GRID_STEPS = 4;
// The fewest steps of a grid in a model.
constexpr int min_grid_steps(const PhysicsModel& m) {
  return m.improved ? LIGHT_GRID_STEPS : MIN_GRID_STEPS;
}
// The improved model takes the separation energies between nuclei of mass number up to
// MEASURED_MASS_A from the measured masses (where both are measured): a mass formula is poor there.
inline constexpr int MEASURED_MASS_A = 20;

// Neutrons and protons of the compound nucleus: the target's (ZT and AT - ZT truncated) with the
// projectile's.
struct Compound {
  int N = 0, Z = 0;
};
Compound compound_nucleus(const RunParams& p);

// Builds ATO, QBON, NA, NZ (and INNUCL, IZNUCL) from ZT, AT and IPROJ.  A compound nucleus with
// more than MAXN neutrons or MAXP protons, or a grid with NA or NZ below `min_steps`
// (min_grid_steps of the model), writes its message on iout and stops the run (RunStop).
void PRECAM(const RunParams& p, NucData& nd, Printer& iout, int min_steps = MIN_GRID_STEPS);

// The improved model's measured separation energies: QBON(IA, IZ, K) of every grid step whose
// nucleus and daughter both have A <= MEASURED_MASS_A and a measured mass (AME2020).
void use_measured_light_masses(NucData& nd);

// Mass excesses of the emitted particles in the order of K (n, p, d, t, helium-3, alpha), MeV.
float particle_mass_excess(int K);

}  // namespace velmo
