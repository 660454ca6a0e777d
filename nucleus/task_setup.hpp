// What the preparation of a task sees: the parts of the task's data it fills (the run parameters,
// the nuclear data, the zone model) and the output files for its lines.  The events see the same
// data read-only.
#pragma once

#include "base/output_files.hpp"
#include "base/params.hpp"
#include "nucdata/nucdata.hpp"
#include "nucleus/zone_model.hpp"

namespace velmo {

struct TaskSetup {
  RunParams& params;
  const FixedSettings& fixed;
  NucData& nuc;
  ZoneModel& zone;
  OutputFiles& out;

  Printer& iout() const { return out.unit(fixed.IOUT); }
  Printer& console() const { return out.console(); }
};

}  // namespace velmo
