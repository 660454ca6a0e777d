// A task's data and a worker's state.  What a task prepares before its events (TaskData) is then
// only read: the threads of a process share one copy.  Each worker owns a WorkerState: its random
// stream, the state of its event, and the tallies and counters its events add to (with the grids
// the task set up for them).  event_context() gives an event's routines the one as const and the
// other as mutable.
#pragma once

#include "base/counters.hpp"
#include "base/output_files.hpp"
#include "base/params.hpp"
#include "base/random.hpp"
#include "cascade/coalescence.hpp"
#include "cascade/collision.hpp"
#include "cascade/emission_tallies.hpp"
#include "cascade/event_state.hpp"
#include "cascade/residual.hpp"
#include "evap/evaporation.hpp"
#include "nucdata/nucdata.hpp"
#include "nucleus/task_setup.hpp"
#include "nucleus/zone_model.hpp"

namespace velmo {

// What a task prepares before its events and then only reads: the run parameters, the nuclear
// data, the zone model (with the surface coalescence's table) and the evaporation tables.
struct TaskData {
  RunParams params;
  FixedSettings fixed;
  NucData nuc;
  ZoneModel zone;
  CoalescenceTable coalescence;
  EvapTables evap;
};

// What each worker owns while it runs events: its random stream, the state of its event, and the
// tallies and counters its events add to (with the grids the task set up for them).
struct WorkerState {
  RunCounters counters;
  Rng rng;
  DriverState driver;
  EventState ev;
  CascadeCounters casc;
  CollisionState coll;
  ResidualTables res;
  EmissionTallies tally;
  EvapCounters evapc;
  BreakUp brk;
};

// The context of the events a worker runs on the task's data, with `out` for their lines.
inline EventContext event_context(const TaskData& task, WorkerState& w, OutputFiles& out) {
  return EventContext{{task.params, task.fixed, task.nuc, task.zone, task.coalescence, w.counters,
                       w.rng, w.driver, w.ev, w.casc, w.coll, w.res, w.tally, out},
                      task.evap,
                      w.evapc,
                      w.brk};
}

// The context of a task's preparation.
inline TaskSetup task_setup(TaskData& task, OutputFiles& out) {
  return TaskSetup{task.params, task.fixed, task.nuc, task.zone, out};
}

}  // namespace velmo
