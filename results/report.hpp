// What the writers of a task read: the data the task prepared and the tallies its events added,
// read-only, with the cross-sections the summary computes, the batch statistics and the output
// files.  The run context gives one (execution/context.hpp); so can a test.
#pragma once

#include "base/output_files.hpp"
#include "event/task.hpp"
#include "results/results.hpp"

namespace velmo {

class TallyStatistics;

struct TaskReport {
  // The task's data.
  const RunParams& params;
  const FixedSettings& fixed;
  const NucData& nuc;
  const ZoneModel& zone;
  const EvapTables& evap;
  // The tallies and counters of its events.
  const RunCounters& counters;
  const Rng& rng;
  const DriverState& driver;
  const CascadeCounters& casc;
  const CollisionState& coll;
  const ResidualTables& res;
  const EmissionTallies& tally;
  const EvapCounters& evapc;
  // What the writers use.
  const CrossSections& xs;  // computed by task_cross_sections
  const TallyStatistics& stats;
  OutputFiles& out;

  Printer& iout() const { return out.unit(fixed.IOUT); }
  Printer& iout2() const { return out.unit(fixed.IOUT2); }
  Printer& console() const { return out.console(); }
};

// What the writers see of a task's data and of the worker state its tallies were gathered in.
inline TaskReport task_report(const TaskData& task, const WorkerState& w, const CrossSections& xs,
                              const TallyStatistics& stats, OutputFiles& out) {
  return TaskReport{task.params, task.fixed, task.nuc, task.zone, task.evap, w.counters,
                    w.rng,       w.driver,   w.casc,   w.coll,    w.res,     w.tally,
                    w.evapc,     xs,         stats,    out};
}

}  // namespace velmo
