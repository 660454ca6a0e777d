// Elementary cross-sections of the cascade and the choice of the collision kind and partner.
//
// Collision kinds KIND: 1 unlike nucleons, 2 like nucleons, 3 nucleon on an alpha cluster,
// 4 alpha on a nucleon (elastic), 6 pick-up of a mass-3 cluster, 7 alpha on a nucleon with
// break-up of the alpha.
#pragma once

namespace velmo {

struct CascadeContext;

// Nucleon-nucleon cross-sections in fm^2 at kinetic energy T (MeV): unlike and like nucleons.
float sigma_unlike(float T);
float sigma_like(float T);
// Nucleon-alpha cross-section in mb at energy E: set 1 total, set 2 elastic.
float SIGALF(int set, float E);

// The cross-sections of the current particle in zone k.  They depend only on its type, its
// energy and the zone, so a flight computes them once per zone visit, not at every step.
struct ZoneSigma {
  float sigma = 0;               // total macroscopic cross-section, fm^2
  float sl = 0, su = 0, sa = 0;  // nucleon: like, unlike and alpha-cluster terms
  float sel = 0;                 // alpha: the elastic part
  float fp = 0, fn = 0;          // proton and neutron scatterer fractions of the zone
};
ZoneSigma zone_sigma(const CascadeContext& ctx, int k);

// Total macroscopic cross-section (fm^2) of the current particle in zone k; draws and sets KIND,
// KPART and IBRK for a collision in this step.  The second form takes the zone's cross-sections
// computed by zone_sigma.
float SIGCOL(const CascadeContext& ctx, int k);
float SIGCOL(const CascadeContext& ctx, int k, const ZoneSigma& zs);

}  // namespace velmo
