// The evaporation chain of the excited residual nucleus: per-task level-density and width tables
// (EVAPREP) and the per-event chain (EVAPAR) with the emission-energy sampling (EVSAMP).
//
// Channels j = 1..6: neutron, proton, deuteron, triton, helium-3, alpha.
#pragma once

#include <vector>

#include "base/tables.hpp"
#include "base/tally.hpp"
#include "cascade/context.hpp"
#include "evap/fermi_breakup.hpp"
#include "evap/level_density.hpp"
#include "nucleus/task_setup.hpp"

namespace velmo {

inline constexpr int NLEV = 10000;  // rows of the level-density table, 0.1 MeV apart
inline constexpr int NBIN = 2000;   // bins of available energy
// Gamma rho of a channel per unit of the widths' weights (SIGINV, in mb MeV^2): 2 m_n c^2 /
// (pi hbar c)^2 in 1/(MeV mb).  hbar times an emission rate is this times the sum of the weights
// over the ratio of the level densities.
inline constexpr double WEISSKOPF_UNIT = 4.890e-4;

// The improved model's level densities: each nucleus of the chain its own, with pairing and shell
// effects.  The widths are tabulated once per task on a grid of level-density parameters a for
// the three pairing classes; a step interpolates them at the parameter of the nucleus it leads
// to, at its excitation.
inline constexpr int LD_GRID = 48;  // level-density parameters of the grid

struct ImprovedLevels {
  bool on = false;
  int M = 0;                     // rows of rho in use, 0.1 MeV apart
  int K = 0;                     // bins of the widths
  double a_lo = 0, ln_step = 0;  // grid: a_g = a_lo exp(g ln_step), g = 0 .. LD_GRID - 1
  int NN = 0, NZ = 0;            // nuclei of the chain by removal indices 1..NN, 1..NZ
  std::vector<LevelDensityParameters> nuclei;
  std::vector<double> rho;        // by grid point, pairing class (chi + 1) and row
  std::vector<double> width;      // by grid point, pairing class, channel (7: gamma) and bin
  std::vector<double> log_width;  // their logarithms (-infinity where 0)
  bool gamma = false;             // gamma emission competes
  std::vector<double>
      gamma_weight;  // by emission bin: 3 eps^3 f_E1(eps) DE, in the units of SIGINV

  const LevelDensityParameters& nucleus(int in, int iz) const {
    return nuclei[static_cast<std::size_t>((in - 1) + NN * (iz - 1))];
  }
  double rho_at(int g, int c, int m) const {
    return rho[static_cast<std::size_t>((g * 3 + c) * M + (m - 1))];
  }
  std::size_t width_index(int g, int c, int j, int k) const {
    return static_cast<std::size_t>(((g * 3 + c) * 7 + (j - 1)) * K + (k - 1));
  }
  double width_at(int g, int c, int j, int k) const { return width[width_index(g, c, j, k)]; }
};

struct EvapTables {
  float DE = 0.5f;      // bin width, MeV
  int K = 0;            // bins of available energy in use
  int KMAX = 300;       // emission-energy bins summed for one width (150 MeV)
  bool smooth = false;  // widths interpolated between the middles of the bins (improved model)
  Table1<double, 1, 6> ALEV;             // level-density parameters a_j
  Table2<double, 1, NLEV, 1, 6> RHOLEV;  // level densities at U_m = 0.1 m - 0.05
  Table2<double, 1, NBIN, 1, 6> WIDTH;   // widths by bin of available energy
  // The exciton stage's nucleon inverse cross-sections per unit energy, SIGINV(i, j) / (e_i DE)
  // with e_i = (i - 0.5) DE (j = 1, 2), when the improved model uses the stage.
  Table2<double, 1, NINV, 1, 2> PRESIG;
  ImprovedLevels improved;  // the improved model's, when it uses them
  FermiTables fermi;        // the improved model's Fermi break-up, when it uses it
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
  BreakUp& brk;  // the fragments of the event's Fermi break-up, when it had one
};

// Once per task, before the events: INVCRS (into ctx.nuc), level densities and widths.
void EVAPREP(const TaskSetup& ctx, EvapTables& ev);
// One chain, after TREAT1: emits particles until no channel is open.
void EVAPAR(const EventContext& ctx);
// Emission energy (a bin centre) of channel j at available energy U.
float EVSAMP(const EventContext& ctx, int j, float U);
// The Fermi break-up of a light residual, after TREAT1, in place of EVAPAR: false when the
// improved model does not break the residual up (not in use, heavier than FERMI_MAX_A, or of no
// measured mass), and the chain must evaporate it.
bool BREAKUP(const EventContext& ctx);
// At the end of a chain of the improved model: a final nucleus that is not stable against
// particle emission (Be-8, He-5, Li-5, B-9, ...) breaks up as a light residual does.
void break_up_unbound(const EventContext& ctx);
// IREMN and IREMZ of the final nucleus from the particles the cascade and the chain emitted.
void count_removed(EventState& s);

}  // namespace velmo
