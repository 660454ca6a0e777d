// COLTST and SETOUT: the fate of the two outgoing particles of a collision.  Pauli blocking, the
// cut-off energies, Coulomb-barrier tunnelling of slow protons, and (under IMOM) the energy and
// orbital-momentum limitation rules; the survivors become the current particle and the
// secondary record, which is pushed on the stack.
#pragma once

#include "cascade/collision.hpp"

namespace velmo {

struct CascadeContext;

// Tests the outgoing particles of the collision in ctx.coll.w, with lab kinetic energies T1 of
// particle 1 (the current one) and T2 of particle 2 (the partner).  Returns the status of COLKIN.
Next COLTST(const CascadeContext& ctx, float T1, float T2);

// Stores one outgoing particle: dest 0 the current particle, 1 the secondary record; sign +1 for
// particle 1, -1 for particle 2; T its lab kinetic energy, m its mass, type its type.  Under IMOM
// the limitation rules are applied first; returns false (nothing stored) when they reject it.
bool SETOUT(const CascadeContext& ctx, int dest, int sign, float T, float m, int type);

// The limitation rules for one outgoing particle (the energy rule, not for alphas, and the
// orbital rule, which counts its rejections).  True when the particle passes.
bool limitation_rules(const CascadeContext& ctx, int sign, float T, float m, int type);

// The energy available to an outgoing particle of type t, the bound of the energy rule.
float energy_bound(const CascadeContext& ctx, int t);

// Lab momentum of outgoing particle 1 (sign +1) or 2 (sign -1) of the collision work state.
Vec3 lab_momentum(const CollisionWork& w, int sign);

}  // namespace velmo
