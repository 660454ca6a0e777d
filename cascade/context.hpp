// What the routines of an event's cascade see: the data the task prepared, read-only, and the
// worker's own state (random stream, event state, tallies), which the event changes.  The task's
// data is shared by the workers of a process; each worker has its own state.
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
#include "nucdata/nucdata.hpp"
#include "nucleus/zone_model.hpp"

namespace velmo {

struct CascadeContext {
  // Prepared by the task.
  const RunParams& params;
  const FixedSettings& fixed;
  const NucData& nuc;
  const ZoneModel& zone;
  const CoalescenceTable& coalescence;  // the improved model's surface coalescence
  // The worker's.
  RunCounters& counters;
  Rng& rng;
  DriverState& driver;
  EventState& ev;
  CascadeCounters& casc;
  CollisionState& coll;
  ResidualTables& res;
  EmissionTallies& tally;
  OutputFiles& out;  // the worker's view of the output files (a batch's captured lines)

  Printer& iout() const { return out.unit(fixed.IOUT); }
  Printer& console() const { return out.console(); }
};

}  // namespace velmo
