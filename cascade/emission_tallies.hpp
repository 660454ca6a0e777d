// Tallies of emitted neutrons, protons and alphas: energy spectra of the precompound and the
// equilibrium stage, spectra in angular windows and angular distributions in energy windows.
#pragma once

#include <array>

#include "base/params.hpp"
#include "base/tables.hpp"
#include "base/tally.hpp"
#include "nucdata/nucdata.hpp"
#include "nucleus/zone_model.hpp"

namespace velmo {

struct CascadeContext;

// Overflows of a task (equilibrium energies above the last edge, or cosines below the last bin)
// at which the run stops.
inline constexpr Count OVERFLOW_STOP = 10001;

// Counts of particles.
struct EmissionCounts {
  Table2<Count, 1, 21, 1, 3> SPPRE;        // precompound spectra
  Table2<Count, 1, 21, 1, 3> SPEQ;         // equilibrium spectra
  Table3<Count, 1, 21, 1, 9, 1, 3> SPWIN;  // spectra in angular windows
  Table3<Count, 1, 19, 1, 5, 1, 3> ANWIN;  // angular distributions in energy windows
  Count NOVERE = 0;                        // energies above the last edge
  Count NOVERA = 0;                        // cosines below the last bin

  static constexpr auto fields() {
    using E = EmissionCounts;
    return std::tuple{Field{"SPPRE", &E::SPPRE},   Field{"SPEQ", &E::SPEQ},
                      Field{"SPWIN", &E::SPWIN},   Field{"ANWIN", &E::ANWIN},
                      Field{"NOVERE", &E::NOVERE}, Field{"NOVERA", &E::NOVERA}};
  }
};
static_assert(complete_field_list<EmissionCounts>());

// The particles of the event in hand that MEMPRE tallied, as it was given them, so that an event
// rejected after its cascade can take them back (PRE_LOG of them at most).
inline constexpr int PRE_LOG = 256;
struct PrecompoundLog {
  struct Entry {
    float px, py, pz, tw;
    int t;
  };
  std::array<Entry, PRE_LOG> entry;
  int n = 0;  // MEMPRE's tallies in the event; past PRE_LOG the later ones are not kept
};

// The grids of the emission tallies, set once per task, the counts, and the event's precompound
// log.
struct EmissionTallies : EmissionCounts {
  Table1<float, 1, 21> EGRID;  // energy edges, EGRID(1) = 0
  Table1<float, 0, 18> CBIN;   // cos(10 j degrees)
  // Angular windows: CWIN(w, 1, t) <= cos <= CWIN(w, 2, t).
  Table3<float, 1, 9, 1, 2, 1, 3> CWIN;
  PrecompoundLog pre_log;
};

// The grids of a task, once its zones are set: the energy edges of the spectra (20 bins up to the
// incident energy plus the projectile's binding energy, from the lowest separation energy), the
// cosine grid and the angular windows.
void set_emission_grids(const RunParams& p, const ZoneModel& z, const NucData& nuc,
                        EmissionTallies& s);

// Precompound particle of type t (1..3) leaving with lab momentum (px, py, pz), energy tw.
void MEMPRE(const CascadeContext& ctx, int t, float px, float py, float pz, float tw);
// Starts the precompound log of an event.
inline void start_precompound_log(EmissionTallies& s) { s.pre_log.n = 0; }
// Takes back what MEMPRE tallied in the event in hand (an event rejected after its cascade); the
// overflow counts and their lines stay.  Throws RunStop when the event tallied more than PRE_LOG
// particles.
void take_back_precompound(const CascadeContext& ctx);
// Evaporated particle of type t (1..3) with energy tw in the frame of the emitter, which moves
// with velocity (vrx, vry, vrz).  Draws two random numbers for the direction.
void MEMEQ(const CascadeContext& ctx, float tw, int t, float vrx, float vry, float vrz);

}  // namespace velmo
