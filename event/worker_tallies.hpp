// The one list of the tallies that the events of a worker add to: every reset, merge, batch
// message, statistics pass and results file goes over the tallies through for_each_tally(), so
// that a field added to a tally block reaches all of them (and one left out of its block's list
// does not build).  The final-state table is apart: its rows are matched by content.
#pragma once

#include <type_traits>

#include "event/task.hpp"

namespace velmo {

// How long a tally accumulates: over a task (zeroed before its first event), or over the run.
enum class TallyScope { task, run };

template <class B, class F, class... O>
void for_each_block_tally(F& f, TallyScope scope, O&... o) {
  for_each_field<B>([&](const char* name, auto&... x) { f(scope, name, x...); }, o...);
}

// Calls f(scope, name, tally of w...) for every tally of the worker states w (the same tally of
// each, so that two or more states can be walked side by side).
template <class F, class... W>
void for_each_tally(F&& f, W&... w) {
  for_each_block_tally<DriverTallies>(f, TallyScope::task, w.driver...);
  for_each_block_tally<CascadeCounters>(f, TallyScope::task, w.casc...);
  for_each_block_tally<CollisionCounters>(f, TallyScope::task, w.coll...);
  for_each_block_tally<ResidualCounts>(f, TallyScope::task, w.res...);
  for_each_block_tally<EmissionCounts>(f, TallyScope::task, w.tally...);
  for_each_block_tally<EvapCounters>(f, TallyScope::task, w.evapc...);
  for_each_block_tally<RunTallies>(f, TallyScope::run, w.counters...);
  f(TallyScope::run, "draws", w.rng.draws...);
}

// Zeroes the tallies of a task (run_too: those of the run as well) and the final-state table.
inline void zero_tallies(WorkerState& w, bool run_too) {
  for_each_tally(
      [&](TallyScope scope, const char*, auto& x) {
        if (run_too || scope == TallyScope::task) x = std::remove_reference_t<decltype(x)>{};
      },
      w);
  w.res.MASOUT.fill(FinalState{});
  w.res.KN = 0;
}

}  // namespace velmo
