// CHOPAR: the flight of the current particle through the zones until it collides, leaves the
// nucleus, or the event has had too many reflections.
#pragma once

#include "cascade/collision.hpp"

namespace velmo {

struct CascadeContext;
struct ZoneModel;
struct Particle;

struct FlightResult {
  // Next::collision at the current position (kind, partner and its momentum are set); the
  // particle left: Next::from_stack, or Next::cascade_ends when the stack is empty.
  Next status = Next::from_stack;
  bool reject = false;  // more than REFMAX reflections in this event
};

FlightResult CHOPAR(const CascadeContext& ctx);

// Distance along the flight to the boundary of the particle's zone; inner is set when that is the
// inner sphere (the particle moves inward and its line meets it).
float boundary_distance(const ZoneModel& zm, const Particle& p, bool& inner);
enum class Turn {
  done,                  // refracted into the next region, or reflected
  too_many_reflections,  // the event's reflection limit is exceeded
  stays,                 // it cannot pay the recoil of the turn (improved model): it stays here
};
// At a boundary: refraction into the region with Fermi energy tf_next (zone next_zone), or
// reflection when the particle cannot enter.
Turn cross_boundary(const CascadeContext& ctx, Particle& p, float tf_next, float tf_here,
                    int next_zone);
// The improved model's well recoil: the turn that took particle p from momentum `before` to its
// momentum now was given by the nucleus, which takes the opposite momentum (the sum of the turns
// of the event, a mass of the nucleus less what left and what is in flight); p pays the change of
// the nucleus's recoil energy from its kinetic energy, its direction kept.  False, and p unchanged,
// when it cannot, or when it would be left below the Fermi energy of its zone (or without energy
// outside).
bool pay_well_recoil(const CascadeContext& ctx, Particle& p, Vec3 before);
// The level outside the nucleus of a particle of cascade type t (1 to 3), counted from the well's
// bottom like the zones' Fermi energies: minus its separation energy.  The zones keep that of the
// compound nucleus; with the improved model's escape levels it is the separation energy from the
// nucleus the particle would leave now (the compound nucleus less what the cascade emitted).
float surface_level(const CascadeContext& ctx, int t);
// The cut-off energy of type t (BONCUT, counted from the Fermi energy), moved with the surface
// level: below it a particle stays in the nucleus.
float escape_cutoff(const CascadeContext& ctx, int t);
// The improved model: the probability that particle p, just outside the surface with kinetic
// energy p.t, passes the Coulomb barrier of the residual nucleus it leaves (the compound nucleus
// less what the cascade emitted before it).  1 for a particle other than a proton or an alpha.
double exit_transmission(const CascadeContext& ctx, const Particle& p);
// The same for a particle of charge z, mass number a, rest mass `mass` and kinetic energy t.
double exit_transmission(const CascadeContext& ctx, int z, int a, float mass, float t);
// The sums of a particle leaving the cascade with momentum (px, py, pz) and kinetic energy t:
// momentum, energy, and its separation energy from the nucleus it leaves (QBON column k).
void add_leaving(const CascadeContext& ctx, int k, float px, float py, float pz, float t);

}  // namespace velmo
