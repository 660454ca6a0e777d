// FERMOM: the momentum of the struck partner, drawn from the Fermi sea of the zone with an
// acceptance on the relative velocity; the break-up of a current alpha into one of its nucleons.
#pragma once

namespace velmo {

struct CascadeContext;

void FERMOM(const CascadeContext& ctx, int k);

}  // namespace velmo
