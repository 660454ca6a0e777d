// Statistical uncertainties of a task's tallies from batches of events.
//
// The events of a task are split into consecutive batches of a fixed size (about 200 batches a
// task, and at least one event per thousand tallies so that the pass over them stays cheap).
// Between two batches the driver hands the context to close_batch(), which reads every tally, takes
// its difference from the snapshot of the previous batch end (that is, the batch's contribution
// x_b) and accumulates, per tallied value, the sums
//     X = sum x_b,   Q = sum x_b^2 / n_b,   C = sum x_b s_b / n_b
// with n_b the events of the batch and s_b its interacting events; the few whole-task scalars
// (interacting events, emitted particles, displacements, ...) keep their full covariance.  With
// B batches and N events the per-event covariance of two tallies is estimated by
//     sigma_xy = (sum x_b y_b / n_b - X Y / N) / (B - 1)
// and the covariance of their task totals is N sigma_xy.  The event loop itself is not touched:
// the cost is one pass over the tallies per batch.
//
// A parallel run whose batches are run apart hands each batch's contribution to add_batch().
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace velmo {

struct TaskReport;

// The whole-task scalars, in their slots of the covariance.
enum TaskScalar : int {
  SC_S,       // interacting events (events of the final-state table)
  SC_D,       // displaced atoms
  SC_NTN,     // neutrons emitted (cascade and evaporation)
  SC_NTP,     // protons
  SC_NTA,     // alphas
  SC_NED,     // deuterons
  SC_NET,     // tritons
  SC_NEH,     // helium-3
  SC_NCN,     // neutrons of the cascade stage
  SC_NCP,     // protons of the cascade stage
  SC_NCA,     // alphas of the cascade stage
  SC_NCD,     // deuterons of the cascade stage
  SC_NCT,     // tritons of the cascade stage
  SC_NCH,     // helium-3 of the cascade stage
  SC_NTRANS,  // transparent events
  SC_NREJ,    // rejected events
  SC_EXCSUM,  // excitation energies after the cascade, summed over the evaporation chains
  SC_NEVAP,   // evaporation chains
  // Those of each kind that did not leave in the cascade stage (all of the kind less those of the
  // cascade), tallied as scalars of their own so that their hits count the batches that added to
  // them.
  SC_EQN,
  SC_EQP,
  SC_EQA,
  SC_EQD,
  SC_EQT,
  SC_EQH,
  SC_COUNT
};

// A tally of the worker's list in the flat vector of a task: its name, first slot and slots
// (a single count or sum has one).
struct TallySlot {
  std::string_view name;
  int at = 0, size = 0;
  bool table = false;
  bool real = false;  // sums of reals rather than counts
  bool run = false;   // a counter of the whole run, not zeroed when a task starts
};

// Where each binned tally lies in the flat vector of a task: every tally of the worker's list
// (the residual yields only up to the compound nucleus), then the values formed from them.
struct TallyLayout {
  std::vector<TallySlot> tallies;  // in the order of the list
  int sppre = 0, speq = 0;         // SPPRE, SPEQ: 21 x 3
  int sptot = 0;                   // SPPRE + SPEQ: 21 x 3
  int spwin = 0;                   // SPWIN: 21 x 9 x 3
  int anwin = 0;                   // ANWIN: 19 x 5 x 3
  int hrec = 0;                    // HREC: 21
  int nev = 0, dsum = 0;           // MASOUT rows: events and displacements, MAXKN each
  int nselct = 0;                  // NSELCT: NSEL
  int yres = 0;                    // YRES(z, a), z = 1..yres_z, a = 1..yres_a, z fastest
  int yres_z = 0, yres_a = 0;
  int size = 0;
  // Offsets of the emission tallies as laid out by their tables (first index fastest).
  int sppre_at(int i, int t) const { return sppre + (i - 1) + 21 * (t - 1); }
  int speq_at(int i, int t) const { return speq + (i - 1) + 21 * (t - 1); }
  int sptot_at(int i, int t) const { return sptot + (i - 1) + 21 * (t - 1); }
  int spwin_at(int i, int w, int t) const { return spwin + (i - 1) + 21 * ((w - 1) + 9 * (t - 1)); }
  int anwin_at(int j, int v, int t) const { return anwin + (j - 1) + 19 * ((v - 1) + 5 * (t - 1)); }
  int yres_at(int z, int a) const { return yres + (z - 1) + yres_z * (a - 1); }
};

class TallyStatistics {
 public:
  // Sets the layout and the batch size of a task whose tallies have just been zeroed; the batch
  // size is a multiple of `multiple` (a parallel run merges its batches of that many events).
  void start_task(const TaskReport& ctx, std::int64_t multiple = 1);
  // Called by the driver after event i (1-based) of the task; closes a batch every batch_size()
  // events and then returns true.  The last batch takes the rest of the task's events, so that no
  // batch is shorter than batch_size() (a short one would weigh its few events like a full
  // batch in the spread) unless the task ends early.  Cheap when no batch ends.
  bool after_event(const TaskReport& ctx, std::int64_t i) {
    if (i - closed_ < batch_size_ || (i < planned_ && planned_ - i < batch_size_)) return false;
    close_batch(ctx, i);
    return true;
  }
  // Closes the batch that ends after event i of the task, whatever its size (a parallel run
  // closes one after each batch it merges).
  void close_batch(const TaskReport& ctx, std::int64_t i);
  // Closes the last, possibly shorter, batch after event `events` (the last one of the task).
  void finish_task(const TaskReport& ctx, std::int64_t events);
  // Adds one batch of `events` events whose contributions are given directly (a parallel run).
  void add_batch(std::span<const double> scalars, std::span<const double> bins,
                 std::int64_t events);

  // Reads the tallies of the context into a scalar and a binned vector laid out for this task.
  void gather(const TaskReport& ctx, std::span<double> scalars, std::span<double> bins) const;

  const TallyLayout& layout() const { return layout_; }
  std::int64_t batch_size() const { return batch_size_; }
  std::int64_t batches() const { return batches_; }
  std::int64_t events() const { return events_; }

  // Task totals as accumulated over the batches.
  double scalar(int k) const { return scalar_sum_[static_cast<std::size_t>(k)]; }
  double bin(int j) const { return bin_sum_[static_cast<std::size_t>(j)]; }
  // The tallies as they stand at the end of the task, exactly as the tables hold them.
  double final_scalar(int k) const { return snap_s_[static_cast<std::size_t>(k)]; }
  double final_bin(int j) const { return snap_b_[static_cast<std::size_t>(j)]; }
  // What the task's events added to bin j (for a counter of the run, its value at the end of the
  // task less its value at the start).
  double task_bin(int j) const {
    return snap_b_[static_cast<std::size_t>(j)] - start_b_[static_cast<std::size_t>(j)];
  }
  // Covariance of the task totals of two scalars; NaN with fewer than two batches.
  double scalar_cov(int k, int l) const;
  // The standard deviation of a function of the scalars whose gradient at the totals is g.
  double scalar_sigma(const std::array<double, SC_COUNT>& g) const;
  // The standard deviation of bin j's total times S^p, divided by S^p (p = 0 or -1): with
  // p = -1 the value is a ratio to the interacting events and their fluctuation enters.  NaN when
  // no batch added to the bin.  See sparse_variance_factor().
  double bin_sigma(int j, int p) const;
  // Batches that added to bin j or to scalar k: for a sparse value, the events behind it.
  std::int64_t bin_hits(int j) const { return bin_k_[static_cast<std::size_t>(j)]; }
  std::int64_t scalar_hits(int k) const { return scalar_k_[static_cast<std::size_t>(k)]; }

 private:
  void gather_scalars(const TaskReport& ctx, std::span<double> scalars) const;
  // Calls f(j, value) for every binned tally j of the layout.
  template <class F>
  void for_each_bin(const TaskReport& ctx, F&& f) const;
  void accumulate_scalars(std::int64_t n);
  double per_event(double sxy, double x, double y) const;

  TallyLayout layout_;
  std::int64_t batch_size_ = 1, planned_ = 0, closed_ = 0, batches_ = 0, events_ = 0;
  // The scalars' batch contributions; the tallies at the last batch end.
  std::vector<double> cur_s_, snap_s_, snap_b_, start_b_;
  std::array<double, SC_COUNT> scalar_sum_{};
  std::array<double, SC_COUNT * SC_COUNT> scalar_q_{};  // sum x_b y_b / n_b
  std::vector<double> bin_sum_, bin_q_, bin_c_;         // X, Q and C of each bin
  std::vector<std::int64_t> bin_k_;                     // batches that added to each bin
  std::array<std::int64_t, SC_COUNT> scalar_k_{};       // ... to each scalar
  std::vector<char> bin_real_;                          // the bin sums reals, not counts

  // The number of counts behind a value with `hits` batches and total `x`: for a count, its
  // total (each batch that adds to it adds at least one); for a sum of reals, its hits while some
  // batch added nothing, and no limit once every batch did.
  double counts_behind(std::int64_t hits, double x, bool real) const;
};

// The factor by which the batch estimate of a variance is raised for a value made of k counts:
// (k + 1) / k.  When the value is made of few counts, the batch estimate of its variance is about
// the number of counts k; the variance of a Poisson mean given k observed counts (flat prior) is
// k + 1, which the estimate would otherwise miss by the most where counts are fewest.  Large k
// (and no limit, k infinite) leave the estimate as it is.
inline double sparse_variance_factor(double k) { return k < 1e300 ? (k + 1.0) / k : 1.0; }

}  // namespace velmo
