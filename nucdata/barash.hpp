// Nonelastic cross-section of a nucleon on a nucleus from the Barashenkov systematics.
#pragma once

#include "base/printer.hpp"

namespace velmo {

// The heaviest target of the table (uranium).
inline constexpr float BARASH_MAX_A = 238.0f;

// sigma in mb for projectile IPROJ (2 proton, any other value neutron), target mass number A and
// kinetic energy E (MeV), interpolated linearly in E then in A.  A outside (0, BARASH_MAX_A]
// writes its message on the console and `ful` and stops the run; E below 14 MeV writes its message
// on the console, `sho` (unit 1) and `ful` (unit 8) and returns 0; A below 23 and E above 10 GeV
// are extrapolated with a warning on the console.
float BARASH(int IPROJ, float A, float E, Printer& console, Printer& sho, Printer& ful);

}  // namespace velmo
