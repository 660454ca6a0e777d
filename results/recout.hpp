// The kinetic-energy spectrum of the recoiling residual nucleus: a plot on the main output and
// the numbers on the recoil file "d2sdedo.7r" (unit 33).
#pragma once

namespace velmo {

struct TaskReport;

// F: the cross-section per interacting event, barn.  Writes the recoil histogram in mb/MeV.
void RECOUT(const TaskReport& ctx, float F);

}  // namespace velmo
