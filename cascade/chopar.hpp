// CHOPAR: the flight of the current particle through the zones until it collides, leaves the
// nucleus, or the event has had too many reflections.
#pragma once

namespace velmo {

struct CascadeContext;
struct ZoneModel;
struct Particle;

struct FlightResult {
  // 1: a collision at the current position (kind, partner and its momentum are set);
  // 0: the particle left and the stack is not empty; -1: it left and the stack is empty.
  int status = 0;
  bool reject = false;  // more than REFMAX reflections in this event
};

FlightResult CHOPAR(const CascadeContext& ctx);

// Distance along the flight to the boundary of the particle's zone; inner is set when that is the
// inner sphere (the particle moves inward and its line meets it).
float boundary_distance(const ZoneModel& zm, const Particle& p, bool& inner);
// At a boundary: refraction into the region with Fermi energy tf_next (zone next_zone), or
// reflection when the particle cannot enter.  False when the reflection limit is exceeded.
bool cross_boundary(const CascadeContext& ctx, Particle& p, float tf_next, float tf_here, int next_zone);

}  // namespace velmo
