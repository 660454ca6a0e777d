#include "nucdata/separation_energies.hpp"

#include <algorithm>

#include "nucdata/mslbnd.hpp"
#include "nucdata/precam.hpp"

namespace velmo {

void copy_msl_into_qbon(NucData& nd, int NZ, int NA) {
  for (int IZ = 1; IZ <= NZ; ++IZ)
    for (int IA = 1; IA <= NA; ++IA) {
      nd.QBON(IA, IZ, 1) = nd.msl.BNDMSL(IZ, IA, 1);
      nd.QBON(IA, IZ, 2) = nd.msl.BNDMSL(IZ, IA, 2);
      nd.QBON(IA, IZ, 3) = nd.msl.BNDMSL(IZ, IA, 4);
      nd.QBON(IA, IZ, 6) = nd.msl.BNDMSL(IZ, IA, 3);
    }
}

void prepare_separation_energies(const RunParams& p, NucData& nd, Printer& iout,
                                 const PhysicsModel& model) {
  PRECAM(p, nd, iout, min_grid_steps(model));
  const int NZ = std::min(nd.NZ, MSL_MAX_NZ);
  const int NA = std::min(nd.NA, MSL_MAX_NA);
  // The window sits on the compound nucleus of the Cameron table, so that both tables index the
  // same nuclides.
  const float ZC = static_cast<float>(nd.IZNUCL);
  const float AC = static_cast<float>(nd.IZNUCL + nd.INNUCL);
  MSLBND(ZC, AC, NZ, NA, nd.msl);
  copy_msl_into_qbon(nd, NZ, NA);
  if (model.improved) use_measured_light_masses(nd);
}

}  // namespace velmo
