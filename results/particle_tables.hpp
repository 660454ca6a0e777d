// Spectra of one particle type: energy spectra, double-differential cross-sections in the angular
// windows and angular distributions in the energy windows, plotted on the main output and tabled
// on the type's own file (units 71, 72, 73).
#pragma once

namespace velmo {

struct TaskReport;

inline constexpr float HALF_WIDTH = 4.0f;  // half-width of the angular windows, degrees

// Solid angle (sr) of the angular window centred at theta (degrees) with the half-width dtheta.
// A window centred at 0 or 180 degrees is the cone of half-angle dtheta around the axis.
float window_solid_angle(float theta, float dtheta);

// F: the cross-section per interacting event, barn; t: 1 neutron, 2 proton, 3 alpha.  The tallies
// are only read.
void SPECOUT(const TaskReport& ctx, float F, int t);

}  // namespace velmo
