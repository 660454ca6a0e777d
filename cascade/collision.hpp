// The state of the collision final state and its acceptance tests: the work state of one
// collision (kept from the kinematics of COLKIN to the end of COLTST), the secondary record that
// MEMIN pushes, and the counters of the task (NPDRAW draws and overloads, Pauli blocking,
// limitation rule).
#pragma once

#include <cmath>

#include "base/tally.hpp"
#include "cascade/event_state.hpp"

namespace velmo {

struct CascadeContext;

// What a step of the current particle leaves behind.
enum class Next {
  cascade_ends = -1,  // the particle is gone and the stack is empty: the cascade ends
  from_stack = 0,     // the particle is gone: the next one comes from the stack
  collision = 1,      // CHOPAR: the particle collides at its current position
  flies_on = 2,       // COLKIN: the interaction is rejected, the particle flies on unchanged
  interacted = 3,     // COLKIN: the interaction happened; the current particle is the outgoing one
};

struct Vec3 {
  float x = 0, y = 0, z = 0;
};

inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator-(Vec3 a) { return {-a.x, -a.y, -a.z}; }
inline Vec3 operator*(float s, Vec3 a) { return {s * a.x, s * a.y, s * a.z}; }
inline float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float norm(Vec3 a) { return std::sqrt(dot(a, a)); }
inline Vec3 momentum(const Particle& q) { return {q.px, q.py, q.pz}; }
inline Vec3 position(const Particle& q) { return {q.x, q.y, q.z}; }

// Work state of one collision.  Particle 1 is the current particle, particle 2 the partner.
struct CollisionWork {
  Vec3 BETA;     // centre-of-mass velocity
  float B2 = 0;  // beta squared
  float GAMMA = 1;
  Vec3 PSTAR;      // centre-of-mass momentum of particle 1 before the scattering
  Vec3 PSTARP;     // ... and after it, p*'
  float BPS = 0;   // beta . p*'
  float G1 = 0;    // gamma times the centre-of-mass energy of particle 1
  float G2 = 0;    // ... of particle 2
  float TREL = 0;  // kinetic energy of particle 1 in the rest frame of particle 2
  float AM2 = 0;   // partner mass
  int KT2 = 0;     // partner type
  float P1 = 0, P2 = 0, P3 = 0, P4 = 0;  // cumulative probabilities of the NPDRAW components
  float QEXP = 0;                        // exponent of its backward component
};

// Counters of the task, printed by the summary.
struct CollisionCounters {
  Count NPDTST = 0;  // NPDRAW draws
  Count NPDOVL = 0;  // ... with a relative energy beyond the last table energy (560 MeV)
  Count PAULI = 0;   // interactions blocked by the Pauli principle
  Count LIMIT = 0;   // rejections by the orbital limitation rule

  static constexpr auto fields() {
    using C = CollisionCounters;
    return std::tuple{Field{"NPDTST", &C::NPDTST}, Field{"NPDOVL", &C::NPDOVL},
                      Field{"PAULI", &C::PAULI}, Field{"LIMIT", &C::LIMIT}};
  }
};
static_assert(complete_field_list<CollisionCounters>());

struct CollisionState : CollisionCounters {
  CollisionWork w;
  Particle SEC;  // the secondary record, pushed on the stack by MEMIN
};

}  // namespace velmo
