// The reactions of the benchmarks, a context prepared for one task of one of them, and
// whole tasks in the serial and the parallel mode.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

#include "app/driver.hpp"
#include "event/cascad.hpp"
#include "execution/batches.hpp"
#include "execution/context.hpp"

namespace velmo {

struct Reaction {
  int iproj;
  float zt, at, t0;
  bool improved = false;  // the improved model
};

inline constexpr Reaction N_FE56_14{1, 26, 56, 14};
inline constexpr Reaction P_FE56_100{2, 26, 56, 100};
inline constexpr Reaction P_PB208_200{2, 82, 208, 200};
inline constexpr Reaction A_AL27_100{3, 13, 27, 100};
// Carbon, in the improved model only (its residuals break up by the Fermi model).
inline constexpr Reaction P_C12_100{2, 6, 12, 100, true};

// The same reactions in the improved model.
inline constexpr Reaction improved(Reaction r) {
  r.improved = true;
  return r;
}

inline constexpr int PARALLEL_EVENTS = 100000;  // events of one task of the parallel benchmarks

// A context whose deck asks for one task of the reaction, prepared as the driver does it.  The
// console goes to a string (a stream in a failed state would stop the run); the output units
// write nowhere.
struct Prepared {
  std::ostringstream nowhere;
  std::unique_ptr<RunContext> ctx = std::make_unique<RunContext>(nowhere);

  // events: the events the deck asks for (they set the batch size of the uncertainties);
  // library: the residual-nuclide yields are kept (and batched) as well; threads: the parallel
  // mode on that many workers.
  explicit Prepared(const Reaction& r, int events = 1000000, bool library = false,
                    int threads = 0) {
    if (threads > 0) {
      ctx->mode.parallel = true;
      ctx->mode.threads = threads;
    }
    std::string deck = std::string("bench\nbenchmark\n1 1 0 0 1 ") + (library ? "10" : "0") +
                       "\n0.05 8.0 0.2 4 1\n" + std::to_string(events) + "\n" +
                       std::to_string(r.iproj) + " " + std::to_string(r.zt) + " " +
                       std::to_string(r.at) + "\n" + std::to_string(r.t0) + "\n";
    ctx->deck = InputUnit("velmo.dat", deck);
    if (r.improved) ctx->fixed.model = PhysicsModel::improved_model();
    ctx->params.JOBNAM = read_job_name(ctx->deck);
    read_header(ctx->deck, ctx->params, ctx->fixed, ctx->console(), ctx->iout(), ctx->iout2());
    read_task_group(ctx->deck, ctx->params);
    adjust_icsnon(ctx->params);
    prepare_task(*ctx);
  }

  // Prepares the task again, from the parameters as the deck gave them: the zone model turns the
  // alpha-cluster fraction RALPHA into its own measure, and the driver reads the task group (which
  // restores it) before every preparation.
  void restart() {
    ctx->params.RALPHA = ctx->params.RALPHA0;
    prepare_task(*ctx);
  }
};

// Whole tasks of PARALLEL_EVENTS events as the driver runs them, wall time.  The serial run (one
// stream of events; a task ends early when the final-state table is full, and only its events
// count) against the parallel mode on state.range(0) worker threads: with one thread the cost of
// the per-event streams, batches and merges.
inline void serial_task(benchmark::State& state, Reaction r) {
  Prepared p(r, PARALLEL_EVENTS);
  std::int64_t events = 0;
  for (auto _ : state) {
    state.PauseTiming();
    p.restart();
    state.ResumeTiming();
    run_events(*p.ctx, CASCAD);
    events += p.ctx->params.KHIST;
  }
  state.SetItemsProcessed(events);
}

inline void parallel_events(benchmark::State& state, Reaction r) {
  Prepared p(r, PARALLEL_EVENTS, false, static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    p.restart();
    state.ResumeTiming();
    run_events_parallel(*p.ctx, CASCAD);
  }
  state.SetItemsProcessed(state.iterations() * PARALLEL_EVENTS);
}

}  // namespace velmo
