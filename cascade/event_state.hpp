// The state of one cascade event: the current particle, the particle stack, the collision just
// chosen and the per-event sums; and the cascade counters of the task.
#pragma once

#include "base/tables.hpp"
#include "base/tally.hpp"

namespace velmo {

// A cascade particle (type by the cascade numbering: 1 n, 2 p, 3 alpha, 4 mass-3, 5 deuteron).
struct Particle {
  float mass = 0;
  float px = 0, py = 0, pz = 0;
  float p = 0;  // momentum magnitude
  float t = 0;  // kinetic energy inside the current zone
  float e = 0;  // total energy, mass + t
  float x = 0, y = 0, z = 0;
  float r = 0;  // distance from the centre
  int zone = 0;
  int type = 0;
};

inline constexpr int MAXSTACK = 20;

struct EventState {
  Particle cur;                         // the particle being tracked
  Table1<Particle, 1, MAXSTACK> stack;  // last in, first out
  int NSTACK = 0;
  int INTER = 0;                          // 1 once an interaction has been accepted
  float NREFL = 0;                        // reflections in this event
  float PXOUT = 0, PYOUT = 0, PZOUT = 0;  // momentum sums of the particles that left
  float TOUT = 0;                         // their kinetic energies outside
  float BOUT = 0;                         // their separation energies
  int NCASN = 0, NCASP = 0, NCASA = 0;    // neutrons, protons, alphas that left the cascade
  int NCASD = 0, NCAST = 0, NCASH = 0;    // deuterons, tritons, helium-3 that left it (clusters)
  int NEVN = 0, NEVP = 0, NEVD = 0, NEVT = 0, NEVH = 0, NEVA = 0;  // evaporated
  int IREMN = 0, IREMZ = 0;               // neutrons, protons removed, each plus 1
  int NHOLN = 0, NHOLP = 0;               // holes the accepted collisions left in the Fermi sea
  float VEX = 0, VEY = 0, VEZ = 0;        // recoil velocity change by evaporation
  float KICKX = 0, KICKY = 0, KICKZ = 0;  // momentum the wells' turns gave the particles (improved)

  // The collision chosen by SIGCOL and the partner drawn by FERMOM.
  int KIND = 0, KPART = 0, IBRK = 0;
  float PX2 = 0, PY2 = 0, PZ2 = 0, Q = 0;
  Particle saved_alpha;  // the alpha of a break-up collision, restored when it is rejected

  // The residual nucleus of the event.
  float AMRES = 0;                  // its mass after the cascade, MeV
  float VRX = 0, VRY = 0, VRZ = 0;  // its recoil velocity after the cascade, c
  float EXC = 0;                    // its excitation energy, MeV
  float AMFIN = 0;                  // mass of the final nucleus after evaporation, MeV
  float EREC = 0;                   // kinetic energy of the final nucleus, MeV
  float DISPL = 0;                  // atoms displaced by the final nucleus

  // Neutrons and protons the cascade has taken out of the compound nucleus.
  int cascade_neutrons() const { return NCASN + 2 * NCASA + NCASD + 2 * NCAST + NCASH; }
  int cascade_protons() const { return NCASP + 2 * NCASA + NCASD + NCAST + 2 * NCASH; }
};

// Cascade counters of a task.
struct CascadeCounters {
  Count REFLTOT = 0;  // reflections
  Count NTRANS = 0;   // events whose projectile never interacted
  Count NNORES = 0;   // events rejected: the cascade left no residual nucleus (light targets)

  static constexpr auto fields() {
    return std::tuple{Field{"REFLTOT", &CascadeCounters::REFLTOT},
                      Field{"NTRANS", &CascadeCounters::NTRANS},
                      Field{"NNORES", &CascadeCounters::NNORES}};
  }
};
static_assert(complete_field_list<CascadeCounters>());

}  // namespace velmo
