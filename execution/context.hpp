// The run context: every table of the run, owned by the subsystem that fills it, gathered in one
// object that the driver passes to each routine by reference.
#pragma once

#include <cstdint>
#include <ostream>

#include "cascade/emission_tallies.hpp"
#include "cascade/collision.hpp"
#include "cascade/event_state.hpp"
#include "cascade/residual.hpp"
#include "nucdata/nucdata.hpp"
#include "evap/evaporation.hpp"
#include "nucleus/zone_model.hpp"
#include "results/results.hpp"
#include "results/results_json.hpp"
#include "results/tally_statistics.hpp"
#include "app/deck.hpp"
#include "base/input.hpp"
#include "base/output_files.hpp"
#include "execution/progress.hpp"
#include "base/random.hpp"
#include "base/tables.hpp"
#include "base/tally.hpp"

namespace velmo {

// Counters that live for the whole run, not per task.
struct RunTallies {
  Count NDIMAT = 0;  // evaporation table limit ("DIMENSION FOR AT WAS EXCEEDED")
  Count NCHARG = 0;  // charge counter; printed, never incremented

  static constexpr auto fields() {
    return std::tuple{Field{"NDIMAT", &RunTallies::NDIMAT}, Field{"NCHARG", &RunTallies::NCHARG}};
  }
};
static_assert(complete_field_list<RunTallies>());

struct RunCounters : RunTallies {
  bool period_warned = false;  // the random stream's period has been passed and reported
  bool window_warned = false;  // the seed's window of the stream has been passed and reported
  std::uint64_t events_done = 0;  // events run before the current task (streams of the parallel mode)
};

// The driver's own per-task state.
struct DriverTallies {
  Count NREJ = 0;    // rejected events of the task
  Count NOVRUN = 0;  // parallel mode: events that drew more than their share of their stream

  static constexpr auto fields() {
    return std::tuple{Field{"NREJ", &DriverTallies::NREJ}, Field{"NOVRUN", &DriverTallies::NOVRUN}};
  }
};
static_assert(complete_field_list<DriverTallies>());

struct DriverState : DriverTallies {
  int task = 0;                      // number of the task in progress, from 1
  Table2<float, 0, 20, 0, 20> AMASS; // rest mass of the residual that lost i + j nucleons, MeV
};

// What a task prepares before its events and then only reads: the run parameters, the nuclear
// data, the zone model and the evaporation tables.
struct TaskData {
  RunParams params;
  FixedSettings fixed;
  NucData nuc;
  ZoneModel zone;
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
};

class Cluster;

// How the events of a task are run.
struct RunMode {
  bool parallel = false;     // the parallel mode: per-event streams, batches, workers
  int threads = 1;           // its worker threads
  std::uint64_t seed = 1;    // the window of the stream, or the family of per-event streams
  Cluster* cluster = nullptr;  // the ranks of a job that runs over several processes
};

struct RunContext : TaskData, WorkerState {
  explicit RunContext(std::ostream& console) : out(console) {}

  RunMode mode;
  InputUnit deck{"velmo.dat", ""};
  CrossSections xs;  // the cross-sections of the last summary
  TallyStatistics stats;    // batch statistics of the task's tallies
  ResultsDocument results;  // JOBNAM.json
  ProgressBar progress;     // on standard error when it is a terminal
  OutputFiles out;

  Printer& iout() { return out.unit(fixed.IOUT); }
  Printer& iout2() { return out.unit(fixed.IOUT2); }
  Printer& console() { return out.console(); }
};

}  // namespace velmo
