// The per-task preparation of the separation-energy table QBON: the Cameron table, the mass
// formula near the compound nucleus, and the copy of its values into QBON.
#pragma once

#include "base/params.hpp"
#include "base/printer.hpp"
#include "nucdata/nucdata.hpp"

namespace velmo {

// Copies the mass-formula separation energies of the window IZ = 1..NZ, IA = 1..NA into QBON:
// neutron, proton, deuteron and alpha (QBON planes 1, 2, 3, 6 from BNDMSL planes 1, 2, 4, 3).
// Triton and helium-3 keep their Cameron values.
void copy_msl_into_qbon(NucData& nd, int NZ, int NA);

// PRECAM, then MSLBND for the compound nucleus with NZ = min(NZ, 9) and NA = min(NA, 22), then
// the copy into QBON; in the improved model, measured separation energies for light nuclei.
// Messages go to `iout` (the main output file); a refused nucleus stops the run.
void prepare_separation_energies(const RunParams& p, NucData& nd, Printer& iout,
                                 const PhysicsModel& model = {});

}  // namespace velmo
