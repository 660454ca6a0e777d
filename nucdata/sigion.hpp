// Reaction cross-section of a light ion on a nucleus from a parametrised strong-absorption
// formula.
#pragma once

#include "base/printer.hpp"

namespace velmo {

// The heaviest projectile and target of the parametrisation.
inline constexpr float SIGION_MAX_A = 240.0f;

// sigma in mb for a projectile (mass number AP, charge ZP) of laboratory kinetic energy E (MeV)
// on a target (AT, ZT).  Arguments outside 1 <= AP <= 240, 3 <= AT <= 240, |ZP| >= 1, E >= 1
// write the error line on the console and give 0; a negative result writes the same line and is
// returned as it is.
float SIGION(float AP, float ZP, float AT, float ZT, float E, Printer& console);

}  // namespace velmo
