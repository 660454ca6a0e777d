// The residual nucleus of the cascade and the tables it feeds: the residual-nuclide yields YRES,
// the recoil-energy histogram, the final-state table MASOUT and the selected-reaction counters.
// All accumulate over the events of a task.
#pragma once

#include <algorithm>
#include <cassert>
#include <vector>

#include "base/params.hpp"
#include "base/tables.hpp"
#include "base/tally.hpp"

namespace velmo {

struct CascadeContext;

inline constexpr int MAXKN = 990;  // rows of the final-state table

// One distinct final state: numbers of emitted particles, its events and their displacements.
// With IREAC = 0 the one row holds the particle numbers summed over all events, hence counts.
struct FinalState {
  Sum DSUM = 0;   // displaced atoms summed over the events of the row
  Count NCN = 0;  // neutrons emitted in the cascade
  Count NCP = 0;  // protons emitted in the cascade
  Count NED = 0;  // all deuterons (evaporated, and clusters of the cascade)
  Count NET = 0;  // all tritons
  Count NEH = 0;  // all helium-3
  Count NTA = 0;  // all alphas
  Count NTN = 0;  // all neutrons
  Count NTP = 0;  // all protons
  Count NEV = 0;  // events of the row
  Count NCA = 0;  // alphas emitted in the cascade
  Count NCD = 0;  // deuterons emitted in the cascade
  Count NCT = 0;  // tritons emitted in the cascade
  Count NCH = 0;  // helium-3 emitted in the cascade

  static constexpr auto fields() {
    using S = FinalState;
    return std::tuple{Field{"DSUM", &S::DSUM}, Field{"NCN", &S::NCN}, Field{"NCP", &S::NCP},
                      Field{"NED", &S::NED},   Field{"NET", &S::NET}, Field{"NEH", &S::NEH},
                      Field{"NTA", &S::NTA},   Field{"NTN", &S::NTN}, Field{"NTP", &S::NTP},
                      Field{"NEV", &S::NEV},   Field{"NCA", &S::NCA}, Field{"NCD", &S::NCD},
                      Field{"NCT", &S::NCT},   Field{"NCH", &S::NCH}};
  }
};
static_assert(complete_field_list<FinalState>());

// The final-state table, rows 1..: MAXKN rows to start with; grown on demand in the parallel
// mode, which has no row limit.
class FinalStateTable {
 public:
  FinalStateTable() : rows_(MAXKN) {}
  FinalState& operator()(int i) {
    assert(i >= 1 && i <= rows());
    return rows_[static_cast<std::size_t>(i - 1)];
  }
  const FinalState& operator()(int i) const {
    assert(i >= 1 && i <= rows());
    return rows_[static_cast<std::size_t>(i - 1)];
  }
  int rows() const { return static_cast<int>(rows_.size()); }
  void grow() { rows_.resize(rows_.size() * 2); }
  void fill(const FinalState& x) { std::fill(rows_.begin(), rows_.end(), x); }

 private:
  std::vector<FinalState> rows_;
};

// The extent of the residual-nuclide yield table: charge and mass indices.
inline constexpr int YRES_Z = 100, YRES_A = 250;

// The counts of the residual nuclei of a task.
struct ResidualCounts {
  Table2<Count, 1, YRES_Z, 1, YRES_A> YRES;  // events ending with the nuclide (Z, A), when ILIB = 1
  Table1<Count, 1, 21> HREC;                 // recoil-energy histogram, events
  Table1<Count, 1, MAXSEL> NSELCT;           // events of each selected reaction

  static constexpr auto fields() {
    using R = ResidualCounts;
    return std::tuple{Field{"YRES", &R::YRES}, Field{"HREC", &R::HREC},
                      Field{"NSELCT", &R::NSELCT}};
  }
};
static_assert(complete_field_list<ResidualCounts>());

struct ResidualTables : ResidualCounts {
  Table1<float, 1, 21> ERBIN;  // recoil-energy bounds, MeV; ERBIN(1) = 0
  float DER = 0;               // their step
  FinalStateTable MASOUT;
  int KN = 0;              // rows of MASOUT in use
  bool unlimited = false;  // the parallel mode: MASOUT grows past MAXKN rows
};

// The recoil-energy bounds of the task from T0, AT and the projectile: ERBIN(i) = (i - 1) DER
// for i = 1..20 and ERBIN(21) = 9 T0/AT + 3, with DER = (9 T0/AT + 0.2)/20 (0.3 T0/20 for an
// alpha projectile); ERBIN(21) is at least 20 DER, so that the bounds increase.  Part of the
// target initialisation of each task.
void set_recoil_grid(const RunParams& p, ResidualTables& r);

}  // namespace velmo
