/*
 * Measures the statistical spread of a task's tallies by splitting its events into batches.
 * start_task lays every tally out in one flat vector of bins, next to a fixed set of whole-task
 * scalars, picks the batch size and snapshots the starting values. close_batch, or add_batch in a
 * parallel run, turns each batch's change into running sums X, Q and C, and turns the scalars into
 * a full cross-product matrix. The sigma methods read those sums afterwards. for_each_bin must
 * visit the tallies in the order start_task laid them out, since it walks layout_.tallies by a
 * running index.
 */
#include "results/tally_statistics.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

#include "base/particles.hpp"
#include "event/worker_tallies.hpp"
#include "results/report.hpp"

namespace velmo {

namespace {

constexpr std::int64_t TARGET_BATCHES = 200;
// Each batch holds at least one event per this many slots: a layout of 50000 slots forces batches
// of at least 50 events, however many events the task has.
constexpr std::int64_t SCAN_PER_EVENT = 1000;

// The tallies whose places the results file looks up by name.
struct NamedSlot {
  std::string_view name;
  int TallyLayout::*at;
};
// start_task matches each tally name against this table and stores its first slot in the named
// field of TallyLayout.
constexpr NamedSlot NAMED_SLOTS[] = {
    {"SPPRE", &TallyLayout::sppre}, {"SPEQ", &TallyLayout::speq}, {"SPWIN", &TallyLayout::spwin},
    {"ANWIN", &TallyLayout::anwin}, {"HREC", &TallyLayout::hrec}, {"NSELCT", &TallyLayout::nselct},
    {"YRES", &TallyLayout::yres}};

// Recognised by address, because the yield table's slots are sized by the compound nucleus rather
// than by its own vector.
bool is_yields(const TaskReport& ctx, const void* tally) { return tally == &ctx.res.YRES; }

// The particle numbers of a final-state row and their scalar slots.
struct RowScalar {
  int slot;
  Count FinalState::*n;
};
constexpr RowScalar ROW_SCALARS[] = {
    {SC_NTN, &FinalState::NTN}, {SC_NTP, &FinalState::NTP}, {SC_NTA, &FinalState::NTA},
    {SC_NED, &FinalState::NED}, {SC_NET, &FinalState::NET}, {SC_NEH, &FinalState::NEH},
    {SC_NCN, &FinalState::NCN}, {SC_NCP, &FinalState::NCP}, {SC_NCA, &FinalState::NCA},
    {SC_NCD, &FinalState::NCD}, {SC_NCT, &FinalState::NCT}, {SC_NCH, &FinalState::NCH}};

}  // namespace

void TallyStatistics::start_task(const TaskReport& ctx, std::int64_t multiple) {
  const RunParams& p = ctx.params;
  TallyLayout l;
  // The yields reach no further than the compound nucleus.
  if (p.ILIB == 1) {
    // The 0.01 guards the truncation of a Z or A held as a float, so that 55.99999 still gives 56.
    // The projectile's charge and mass are then added and clamped to 0..100 and 0..250. Without
    // ILIB = 1 both bounds stay 0, so YRES takes no slots.
    const int zt = static_cast<int>(p.ZT + 0.01f), at = static_cast<int>(p.AT + 0.01f);
    l.yres_z = std::clamp(zt + charge_s(p.IPROJ), 0, 100);
    l.yres_a = std::clamp(at + mass_number_s(p.IPROJ), 0, 250);
  }
  int n = 0;
  for_each_tally(
      [&](TallyScope scope, const char* name, const auto& x) {
        using T = std::remove_cvref_t<decltype(x)>;
        // Each tally starts at the running offset n with one slot, and tables widen it below.
        // scope marks the counters of the whole run.
        TallySlot slot{name, n, 1, false, false, scope == TallyScope::run};
        if constexpr (TallyTable<T>) {
          slot.table = true;
          // The yield table takes yres_z * yres_a slots, whatever its vector holds; every other
          // table takes one slot per element.
          slot.size = is_yields(ctx, &x) ? l.yres_z * l.yres_a : static_cast<int>(x.v.size());
          slot.real = std::is_floating_point_v<std::remove_cvref_t<decltype(x.v[0])>>;
        } else {
          slot.real = std::is_floating_point_v<T>;
        }
        for (const NamedSlot& s : NAMED_SLOTS)
          if (s.name == slot.name) l.*s.at = n;
        l.tallies.push_back(slot);
        n += slot.size;
      },
      ctx);
  // After the listed tallies come the derived bins: SPPRE + SPEQ (as many as SPEQ has), then MAXKN
  // event counts and MAXKN displacement sums of the final-state rows.
  l.sptot = n;
  n += static_cast<int>(ctx.tally.SPEQ.v.size());
  l.nev = n;
  n += MAXKN;
  l.dsum = n;
  n += MAXKN;
  l.size = n;
  layout_ = l;

  // About TARGET_BATCHES batches; a batch costs one pass over the tallies, so it holds at least one
  // event per SCAN_PER_EVENT tallies (a large yield table wants larger batches).
  batch_size_ = std::max<std::int64_t>(
      {1, p.KHIST0 / TARGET_BATCHES, (n + SCAN_PER_EVENT - 1) / SCAN_PER_EVENT});
  // Rounded up to a multiple of `multiple`, so that merged parallel batches line up: 500 with a
  // multiple of 8 becomes 504.
  batch_size_ = (batch_size_ + multiple - 1) / multiple * multiple;
  planned_ = p.KHIST0;
  closed_ = batches_ = events_ = 0;
  const auto size = static_cast<std::size_t>(n);
  cur_s_.assign(SC_COUNT, 0.0);
  snap_s_.assign(SC_COUNT, 0.0);
  snap_b_.assign(size, 0.0);
  bin_sum_.assign(size, 0.0);
  bin_q_.assign(size, 0.0);
  bin_c_.assign(size, 0.0);
  bin_k_.assign(size, 0);
  scalar_k_.fill(0);
  bin_real_.assign(size, 0);
  // Marks the bins that sum reals, for counts_behind. The displacement sums are reals, while the
  // sptot and nev bins keep the 0 of assign.
  for (const TallySlot& s : l.tallies)
    std::fill_n(bin_real_.begin() + s.at, s.size, static_cast<char>(s.real));
  std::fill_n(bin_real_.begin() + l.dsum, MAXKN, char{1});
  scalar_sum_.fill(0.0);
  scalar_q_.fill(0.0);
  // The tallies may start from values other than zero (a table zeroed elsewhere, a test).
  gather(ctx, snap_s_, snap_b_);
  // task_bin subtracts these start values from run-wide counters.
  start_b_ = snap_b_;
}

void TallyStatistics::gather_scalars(const TaskReport& ctx, std::span<double> s) const {
  const ResidualTables& r = ctx.res;
  // The final-state table: with IREAC = 0 its one row holds particle sums, else numbers per event.
  const bool rows_hold_sums = ctx.params.IREAC == 0;
  std::fill(s.begin(), s.end(), 0.0);
  for (int k = 1; k <= r.KN; ++k) {
    const FinalState& row = r.MASOUT(k);
    // With IREAC = 0 the one row already holds totals, so its weight is 1; otherwise a row's
    // per-event numbers are multiplied by its NEV events.
    const double w = rows_hold_sums ? 1.0 : static_cast<double>(row.NEV);
    s[SC_S] += static_cast<double>(row.NEV);
    s[SC_D] += static_cast<double>(row.DSUM);
    const auto add = [&](int k, auto n) {
      s[static_cast<std::size_t>(k)] += static_cast<double>(n) * w;
    };
    for (const RowScalar& x : ROW_SCALARS) add(x.slot, row.*x.n);
  }
  for (const auto& [eq, all, cascade] : {std::tuple{SC_EQN, SC_NTN, SC_NCN},
                                         {SC_EQP, SC_NTP, SC_NCP},
                                         {SC_EQA, SC_NTA, SC_NCA},
                                         {SC_EQD, SC_NED, SC_NCD},
                                         {SC_EQT, SC_NET, SC_NCT},
                                         {SC_EQH, SC_NEH, SC_NCH}})
    s[eq] = s[all] - s[cascade];
  s[SC_NTRANS] = static_cast<double>(ctx.casc.NTRANS);
  s[SC_NREJ] = static_cast<double>(ctx.driver.NREJ);
  s[SC_EXCSUM] = static_cast<double>(ctx.evapc.EXCSUM);
  s[SC_NEVAP] = static_cast<double>(ctx.evapc.NEVAP);
}

// Visits the tallies as listed, then the sptot, nev and dsum bins. YRES is read by (z, a) with a
// outer and z inner, which matches the z-fastest order of yres_at.
template <class F>
void TallyStatistics::for_each_bin(const TaskReport& ctx, F&& f) const {
  const TallyLayout& l = layout_;
  const ResidualTables& r = ctx.res;
  const EmissionTallies& e = ctx.tally;
  std::size_t slot = 0;
  for_each_tally(
      [&](TallyScope, const char*, const auto& x) {
        // The running index pairs each visited tally with the slot start_task made for it, in the
        // same order.
        const int at = l.tallies[slot++].at;
        if constexpr (TallyTable<std::remove_cvref_t<decltype(x)>>) {
          if (is_yields(ctx, &x)) {
            for (int a = 1; a <= l.yres_a; ++a)
              for (int z = 1; z <= l.yres_z; ++z)
                f(l.yres_at(z, a), static_cast<double>(r.YRES(z, a)));
          } else {
            for (std::size_t i = 0; i < x.v.size(); ++i)
              f(at + static_cast<int>(i), static_cast<double>(x.v[i]));
          }
        } else {
          f(at, static_cast<double>(x));
        }
      },
      ctx);
  for (std::size_t i = 0; i < e.SPEQ.v.size(); ++i)
    f(l.sptot + static_cast<int>(i),
      static_cast<double>(e.SPPRE.v[i]) + static_cast<double>(e.SPEQ.v[i]));
  // Rows past KN are empty; rows the parallel mode adds beyond MAXKN have no bins.
  for (int k = 1; k <= std::min(r.KN, MAXKN); ++k) {
    f(l.nev + k - 1, static_cast<double>(r.MASOUT(k).NEV));
    f(l.dsum + k - 1, static_cast<double>(r.MASOUT(k).DSUM));
  }
}

void TallyStatistics::gather(const TaskReport& ctx, std::span<double> scalars,
                             std::span<double> bins) const {
  gather_scalars(ctx, scalars);
  std::fill(bins.begin(), bins.end(), 0.0);
  for_each_bin(ctx, [&](int j, double v) { bins[static_cast<std::size_t>(j)] = v; });
}

// n is the number of events since the previous close. closed_ advances even when n <= 0, and a
// call with n <= 0 closes nothing.
void TallyStatistics::close_batch(const TaskReport& ctx, std::int64_t i) {
  const std::int64_t n = i - closed_;
  closed_ = i;
  if (n <= 0) return;
  // One pass over the tallies: each one's batch contribution is its change since the last batch.
  gather_scalars(ctx, cur_s_);
  // cur_s_ becomes the batch contribution and snap_s_ the new reading: an S reading of 840 after
  // 790 gives S_b = 50.
  for (std::size_t k = 0; k < cur_s_.size(); ++k) {
    const double now = cur_s_[k];
    cur_s_[k] = now - snap_s_[k];
    snap_s_[k] = now;
  }
  accumulate_scalars(n);
  const double inv = 1.0 / static_cast<double>(n), sb = cur_s_[SC_S] * inv;
  for_each_bin(ctx, [&](int j, double now) {
    const auto u = static_cast<std::size_t>(j);
    const double x = now - snap_b_[u];
    // An unchanged bin would add zero to X, Q and C anyway; skipping it only keeps the batch out
    // of the hit count bin_k_.
    if (x == 0.0) return;
    snap_b_[u] = now;
    ++bin_k_[u];
    bin_sum_[u] += x;
    bin_q_[u] += x * x * inv;
    bin_c_[u] += x * sb;
  });
}

void TallyStatistics::finish_task(const TaskReport& ctx, std::int64_t events) {
  close_batch(ctx, events);
}

// Both spans must be laid out as gather lays them out for this task. The snapshots grow by the
// contributions, so final_scalar and final_bin still give the end totals.
void TallyStatistics::add_batch(std::span<const double> scalars, std::span<const double> bins,
                                std::int64_t events) {
  if (events <= 0) return;
  std::copy(scalars.begin(), scalars.end(), cur_s_.begin());
  for (std::size_t k = 0; k < cur_s_.size(); ++k) snap_s_[k] += cur_s_[k];
  accumulate_scalars(events);
  const double inv = 1.0 / static_cast<double>(events), sb = cur_s_[SC_S] * inv;
  for (std::size_t u = 0; u < bins.size(); ++u) {
    const double x = bins[u];
    if (x == 0.0) continue;
    snap_b_[u] += x;
    ++bin_k_[u];
    bin_sum_[u] += x;
    bin_q_[u] += x * x * inv;
    bin_c_[u] += x * sb;
  }
}

// Adds cur_s_ as one batch of n events: the sums, a hit for each nonzero scalar, and the products
// x_k x_m / n for every pair.
void TallyStatistics::accumulate_scalars(std::int64_t n) {
  const double inv = 1.0 / static_cast<double>(n);
  for (int k = 0; k < SC_COUNT; ++k) {
    const double x = cur_s_[static_cast<std::size_t>(k)];
    scalar_sum_[static_cast<std::size_t>(k)] += x;
    if (x != 0.0) ++scalar_k_[static_cast<std::size_t>(k)];
    for (int m = 0; m < SC_COUNT; ++m)
      scalar_q_[static_cast<std::size_t>(k * SC_COUNT + m)] +=
          x * cur_s_[static_cast<std::size_t>(m)] * inv;
  }
  // These counts are the B and N of per_event, whether close_batch or add_batch added the batch.
  ++batches_;
  events_ += n;
}

// Two batches of 10 events adding 3 and 5 give X = 8, Q = 0.9 + 2.5 = 3.4 and N = 20, so the
// result is 20 * (3.4 - 64 / 20) / 1 = 4, a sigma of 2.
double TallyStatistics::per_event(double sxy, double x, double y) const {
  if (batches_ < 2) return std::numeric_limits<double>::quiet_NaN();
  const double n = static_cast<double>(events_);
  // Covariance of the totals: N times the per-event covariance.
  return n * (sxy - x * y / n) / static_cast<double>(batches_ - 1);
}

double TallyStatistics::scalar_cov(int k, int l) const {
  return per_event(scalar_q_[static_cast<std::size_t>(k * SC_COUNT + l)],
                   scalar_sum_[static_cast<std::size_t>(k)],
                   scalar_sum_[static_cast<std::size_t>(l)]);
}

// v is the sum of g_k g_l cov(k, l) over the scalars with a nonzero gradient; it is then widened
// by the counts behind the sparsest of them that was hit.
double TallyStatistics::scalar_sigma(const std::array<double, SC_COUNT>& g) const {
  double v = 0.0;
  double fewest = -1;  // the fewest counts behind a scalar that enters and was hit
  bool unhit = false;  // a scalar enters that no batch added to
  for (int k = 0; k < SC_COUNT; ++k) {
    const auto u = static_cast<std::size_t>(k);
    if (g[u] == 0.0) continue;
    if (scalar_k_[u] == 0) {
      unhit = true;
    } else {
      // Displacements and excitation energies are sums of reals; the other scalars are counts.
      const double c = counts_behind(scalar_k_[u], scalar_sum_[u], k == SC_D || k == SC_EXCSUM);
      if (fewest < 0 || c < fewest) fewest = c;
    }
    for (int l = 0; l < SC_COUNT; ++l)
      if (g[static_cast<std::size_t>(l)] != 0.0)
        v += g[u] * g[static_cast<std::size_t>(l)] * scalar_cov(k, l);
  }
  // Rounding in the sums can leave v slightly negative, so it is clamped to 0.
  v = std::max(v, 0.0);
  // A value that no event reached has no estimate (its bound is the value of one count).
  if (unhit && v == 0.0) return std::numeric_limits<double>::quiet_NaN();
  if (fewest > 0) v *= sparse_variance_factor(fewest);
  return std::sqrt(v);
}

double TallyStatistics::bin_sigma(int j, int p) const {
  const auto u = static_cast<std::size_t>(j);
  if (bin_k_[u] == 0) return std::numeric_limits<double>::quiet_NaN();
  const double x = bin_sum_[u];
  double v = per_event(bin_q_[u], x, x);
  // For p = -1 the added terms give the delta-method variance of x - r S, with r = x / S. r is
  // taken as 0 when no event interacted.
  if (p == -1) {
    const double s = scalar_sum_[SC_S];
    const double r = s > 0.0 ? x / s : 0.0;
    v += -2.0 * r * per_event(bin_c_[u], x, s) + r * r * scalar_cov(SC_S, SC_S);
  }
  // A count bin with a total of 3 from 2 hits counts as 3 counts, so its variance is raised by
  // 4/3.
  return std::sqrt(std::max(v, 0.0) *
                   sparse_variance_factor(counts_behind(bin_k_[u], x, bin_real_[u] != 0)));
}

// A count gains at least one per hit, hence max(hits, |x|). A sum of reals gives HUGE_VAL once
// every batch hit it, and sparse_variance_factor maps that to 1.
double TallyStatistics::counts_behind(std::int64_t hits, double x, bool real) const {
  if (real) return hits < batches_ ? static_cast<double>(hits) : HUGE_VAL;
  return std::max(static_cast<double>(hits), std::abs(x));
}

}  // namespace velmo
