// The run context: the task's data and the state of the run's own worker (the serial run's, and
// the one the batches of the parallel mode are merged into), with what the run keeps beside them:
// how its events are run, the deck, the results, the statistics, the progress bar and the output
// files.  The routines of an event see it as an EventContext, a task's preparation as a TaskSetup
// and the writers as a TaskReport.
#pragma once

#include <cstdint>
#include <ostream>

#include "base/input.hpp"
#include "base/output_files.hpp"
#include "event/task.hpp"
#include "execution/progress.hpp"
#include "results/report.hpp"
#include "results/results.hpp"
#include "results/results_json.hpp"
#include "results/tally_statistics.hpp"

namespace velmo {

class Cluster;

// How the events of a task are run.
struct RunMode {
  bool parallel = false;       // the parallel mode: per-event streams, batches, workers
  int threads = 1;             // its worker threads
  std::uint64_t seed = 1;      // the window of the stream, or the family of per-event streams
  Cluster* cluster = nullptr;  // the ranks of a job that runs over several processes
};

struct RunContext : TaskData, WorkerState {
  explicit RunContext(std::ostream& console) : out(console) {}
  RunContext(const RunContext&) = delete;
  RunContext& operator=(const RunContext&) = delete;

  RunMode mode;
  InputUnit deck{"velmo.dat", ""};
  CrossSections xs;         // the cross-sections of the last summary
  TallyStatistics stats;    // batch statistics of the task's tallies
  ResultsDocument results;  // JOBNAM.json
  ProgressBar progress;     // on standard error when it is a terminal
  OutputFiles out;

  Printer& iout() { return out.unit(fixed.IOUT); }
  Printer& iout2() { return out.unit(fixed.IOUT2); }
  Printer& console() { return out.console(); }

  // The events of the serial run work on this context's own data and state.
  const EventContext event_ctx = event_context(*this, *this, out);

  operator const EventContext&() const { return event_ctx; }
  operator TaskSetup() { return task_setup(*this, out); }
  operator TaskReport() { return task_report(*this, *this, xs, stats, out); }
};

}  // namespace velmo
