// COLKIN: the final state of a cascade collision.  The boost to the centre-of-mass system, the
// scattering angle from the angular law of the collision kind (the tabulated nucleon-nucleon law
// NPDRAW, isotropic, or the alpha-cluster law), the boost back, and the acceptance tests of
// COLTST; a pick-up (kind 6) forms an alpha directly.
#pragma once

#include "cascade/collision.hpp"

namespace velmo {

struct CascadeContext;

// Final state of the collision chosen by SIGCOL/FERMOM (KIND, KPART, partner momentum).
// Returns Next::interacted (the current particle is the outgoing one), Next::flies_on (rejected:
// the current particle flies on unchanged), or, when both outgoing particles are absorbed,
// Next::from_stack or Next::cascade_ends (the stack is empty).
Next COLKIN(const CascadeContext& ctx);

// The pieces of COLKIN, for the kinematics tests.
// Step 1-3 of the kinematics: beta, gamma, p*, TREL and the partner mass and type into ctx.coll.w.
void collision_frame(const CascadeContext& ctx);
// Scatters p* by the angle (c, phi) into p*' and returns the lab kinetic energies T1', T2'.
void scatter_cm(const CascadeContext& ctx, float c, float phi, float& T1, float& T2);

// The highest relative energy of the tabulated nucleon-nucleon law, MeV.
inline constexpr float NN_LAW_EMAX = 560.0f;

// The tabulated nucleon-nucleon law at relative energy TREL: cosine c and azimuth phi.  Above
// NN_LAW_EMAX the law of NN_LAW_EMAX is used.  Counts the draw (and the overload above
// NN_LAW_EMAX).  Three random numbers.
void NPDRAW(const CascadeContext& ctx, float TREL, float& c, float& phi);
// A notice on the console and the main output when the incident energy per nucleon of the task
// lies above NN_LAW_EMAX.
void nn_law_notice(const CascadeContext& ctx);
// The alpha-cluster law at energy e: cosine c and azimuth phi.
void alpha_cluster_angle(const CascadeContext& ctx, float e, float& c, float& phi);
// The two functions of the alpha-cluster law, theta in degrees.
float alpha_law_f(float theta);
float alpha_law_g(float theta);

}  // namespace velmo
