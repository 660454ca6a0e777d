// The counters of the run and of the driver that a worker keeps beside its tallies.
#pragma once

#include <cstdint>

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
  std::uint64_t events_done =
      0;  // events run before the current task (streams of the parallel mode)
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
  int task = 0;                       // number of the task in progress, from 1
  Table2<float, 0, 20, 0, 20> AMASS;  // rest mass of the residual that lost i + j nucleons, MeV
};

}  // namespace velmo
