// The tallies and counters that a batch of events adds to its task, listed once for the merge and
// for the messages that carry a batch between the ranks of a job.
#pragma once

#include "run/context.hpp"

namespace velmo {

// Calls f(a.x, b.x) for every count, sum and histogram that events add to, the final-state table
// excepted (its rows are matched by content, not by position).
template <class A, class B, class F>
void visit_batch_tallies(A& a, B& b, F&& f) {
  f(a.driver.NREJ, b.driver.NREJ);
  f(a.driver.NOVRUN, b.driver.NOVRUN);
  f(a.counters.NDIMAT, b.counters.NDIMAT);
  f(a.casc.REFLTOT, b.casc.REFLTOT);
  f(a.casc.NTRANS, b.casc.NTRANS);
  f(a.coll.NPDTST, b.coll.NPDTST);
  f(a.coll.NPDOVL, b.coll.NPDOVL);
  f(a.coll.PAULI, b.coll.PAULI);
  f(a.coll.LIMIT, b.coll.LIMIT);
  f(a.res.YRES, b.res.YRES);
  f(a.res.HREC, b.res.HREC);
  f(a.res.NSELCT, b.res.NSELCT);
  f(a.tally.SPPRE, b.tally.SPPRE);
  f(a.tally.SPEQ, b.tally.SPEQ);
  f(a.tally.SPWIN, b.tally.SPWIN);
  f(a.tally.ANWIN, b.tally.ANWIN);
  f(a.tally.NOVERE, b.tally.NOVERE);
  f(a.tally.NOVERA, b.tally.NOVERA);
  f(a.evapc.NEVAP, b.evapc.NEVAP);
  f(a.evapc.EXCSUM, b.evapc.EXCSUM);
  f(a.rng.draws, b.rng.draws);
}

// A histogram table (Table1, Table2, Table3) rather than a single value.
template <class T>
concept TallyTable = requires(T t) { t.v.size(); };

}  // namespace velmo
