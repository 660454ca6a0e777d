// The kinetic-energy spectrum of the recoiling residual nucleus: a plot on the main output and
// the numbers on the recoil file "d2sdedo.7r" (unit 33).
#pragma once

namespace velmo {

struct RunContext;

// F: the cross-section per interacting event, barn.  Writes the recoil histogram in mb/MeV.
void RECOUT(RunContext& ctx, float F);

}  // namespace velmo
