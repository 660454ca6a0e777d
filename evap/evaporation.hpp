// The evaporation chain of the excited residual nucleus: per-task level-density and width tables
// (EVAPREP) and the per-event chain (EVAPAR) with the emission-energy sampling (EVSAMP).
//
// Channels j = 1..6: neutron, proton, deuteron, triton, helium-3, alpha.
#pragma once

#include "base/tables.hpp"
#include "base/tally.hpp"
#include "cascade/context.hpp"
#include "nucleus/task_setup.hpp"

namespace velmo {

inline constexpr int NLEV = 10000;  // rows of the level-density table, 0.1 MeV apart
inline constexpr int NBIN = 2000;   // bins of available energy

struct EvapTables {
  float DE = 0.5f;                       // bin width, MeV
  int K = 0;                             // bins of available energy in use
  int KMAX = 300;                        // emission-energy bins summed for one width (150 MeV)
  Table1<double, 1, 6> ALEV;             // level-density parameters a_j
  Table2<double, 1, NLEV, 1, 6> RHOLEV;  // level densities at U_m = 0.1 m - 0.05
  Table2<double, 1, NBIN, 1, 6> WIDTH;   // widths by bin of available energy
};

// Counters of the task's evaporation chains (added to by the events).
struct EvapCounters {
  Count NEVAP = 0;  // chains run
  Sum EXCSUM = 0;   // sum of their initial excitation energies, MeV

  static constexpr auto fields() {
    return std::tuple{Field{"NEVAP", &EvapCounters::NEVAP}, Field{"EXCSUM", &EvapCounters::EXCSUM}};
  }
};
static_assert(complete_field_list<EvapCounters>());

// What the routines of an event see: the cascade's context, with the evaporation's tables (prepared
// by the task, read-only) and counters (the worker's).
struct EventContext : CascadeContext {
  const EvapTables& evap;
  EvapCounters& evapc;
};

// Once per task, before the events: INVCRS (into ctx.nuc), level densities and widths.
void EVAPREP(const TaskSetup& ctx, EvapTables& ev);
// One chain, after TREAT1: emits particles until no channel is open.
void EVAPAR(const EventContext& ctx);
// Emission energy (a bin centre) of channel j at available energy U.
float EVSAMP(const EventContext& ctx, int j, float U);

}  // namespace velmo
