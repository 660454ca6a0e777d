// Elementary cross-sections of the cascade and the choice of the collision kind and partner.
//
// Collision kinds KIND: 1 unlike nucleons, 2 like nucleons, 3 nucleon on an alpha cluster,
// 4 alpha on a nucleon (elastic), 6 pick-up of a mass-3 cluster, 7 alpha on a nucleon with
// break-up of the alpha.
#pragma once

namespace velmo {

struct RunContext;

// Nucleon-nucleon cross-sections in fm^2 at kinetic energy T (MeV): unlike and like nucleons.
float sigma_unlike(float T);
float sigma_like(float T);
// Nucleon-alpha cross-section in mb at energy E: set 1 total, set 2 elastic.
float SIGALF(int set, float E);

// Total macroscopic cross-section (fm^2) of the current particle in zone k; draws and sets KIND,
// KPART and IBRK for a collision in this step.
float SIGCOL(RunContext& ctx, int k);

}  // namespace velmo
