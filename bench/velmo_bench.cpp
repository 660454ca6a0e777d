// Events per second of whole events (cascade, evaporation, tallies) for four reactions, and the
// time to prepare a task (separation energies, zone model, evaporation tables).
//
//   cmake -S . -B build-bench -DVELMO_BENCH=ON -DVELMO_TESTS=OFF && cmake --build build-bench
//   build-bench/velmo_bench
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>

#include "cascade/cascad.hpp"
#include "run/context.hpp"
#include "run/driver.hpp"
#include "parallel/batches.hpp"

namespace velmo {
namespace {

struct Reaction {
  int iproj;
  float zt, at, t0;
};

constexpr Reaction N_FE56_14{1, 26, 56, 14};
constexpr Reaction P_FE56_100{2, 26, 56, 100};
constexpr Reaction P_PB208_200{2, 82, 208, 200};
constexpr Reaction A_AL27_100{3, 13, 27, 100};

constexpr int PARALLEL_EVENTS = 20000;  // events of one task of the parallel benchmarks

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
    ctx->params.JOBNAM = read_job_name(ctx->deck);
    read_header(ctx->deck, ctx->params, ctx->fixed, ctx->console(), ctx->iout(), ctx->iout2());
    read_task_group(ctx->deck, ctx->params);
    adjust_icsnon(ctx->params);
    prepare_task(*ctx);
  }
};

void events(benchmark::State& state, Reaction r) {
  Prepared p(r);
  for (auto _ : state) {
    int code = CASCAD(*p.ctx);
    benchmark::DoNotOptimize(code);
    if (code == 3) {  // the final-state table is full: start the task's tallies again
      state.PauseTiming();
      prepare_task(*p.ctx);
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(state.iterations());
}

// Whole events with the batch statistics of the uncertainties closing a batch every
// max(1, events/200) events, as the driver runs them; compare with `events_library` (the same
// events without the batch statistics).  Argument: the events of the task.
void events_library(benchmark::State& state, Reaction r) {
  Prepared p(r, static_cast<int>(state.range(0)), true);
  for (auto _ : state) {
    int code = CASCAD(*p.ctx);
    benchmark::DoNotOptimize(code);
    if (code == 3) {
      state.PauseTiming();
      prepare_task(*p.ctx);
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(state.iterations());
}

void events_batched(benchmark::State& state, Reaction r) {
  Prepared p(r, static_cast<int>(state.range(0)), true);
  std::int64_t i = 0;
  for (auto _ : state) {
    int code = CASCAD(*p.ctx);
    benchmark::DoNotOptimize(code);
    p.ctx->stats.after_event(*p.ctx, ++i);
    if (code == 3) {
      state.PauseTiming();
      prepare_task(*p.ctx);
      i = 0;
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(state.iterations());
}

// The parallel mode: whole tasks of PARALLEL_EVENTS events on a number of worker threads (wall
// time).  With one thread it shows the cost of the per-event streams, batches and merges against
// the serial events above.
void parallel_events(benchmark::State& state, Reaction r) {
  Prepared p(r, PARALLEL_EVENTS, false, static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    prepare_task(*p.ctx);
    state.ResumeTiming();
    run_events_parallel(*p.ctx, CASCAD);
  }
  state.SetItemsProcessed(state.iterations() * PARALLEL_EVENTS);
}

void task_preparation(benchmark::State& state, Reaction r) {
  Prepared p(r);
  for (auto _ : state) prepare_task(*p.ctx);
}

BENCHMARK_CAPTURE(events, n_Fe56_14MeV, N_FE56_14);
BENCHMARK_CAPTURE(events, p_Fe56_100MeV, P_FE56_100);
BENCHMARK_CAPTURE(events, p_Pb208_200MeV, P_PB208_200);
BENCHMARK_CAPTURE(events, alpha_Al27_100MeV, A_AL27_100);
BENCHMARK_CAPTURE(events_library, n_Fe56_14MeV, N_FE56_14)->Arg(1000);
BENCHMARK_CAPTURE(events_batched, n_Fe56_14MeV, N_FE56_14)->Arg(200)->Arg(1000)->Arg(100000);
BENCHMARK_CAPTURE(events_library, p_Pb208_200MeV, P_PB208_200)->Arg(1000);
BENCHMARK_CAPTURE(events_batched, p_Pb208_200MeV, P_PB208_200)->Arg(200)->Arg(1000)->Arg(100000);
BENCHMARK_CAPTURE(parallel_events, n_Fe56_14MeV, N_FE56_14)->Arg(1)->Arg(2)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(parallel_events, p_Fe56_100MeV, P_FE56_100)->Arg(1)->Arg(2)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(parallel_events, p_Pb208_200MeV, P_PB208_200)->Arg(1)->Arg(2)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(parallel_events, alpha_Al27_100MeV, A_AL27_100)->Arg(1)->Arg(2)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(task_preparation, n_Fe56_14MeV, N_FE56_14)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(task_preparation, p_Pb208_200MeV, P_PB208_200)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmo

BENCHMARK_MAIN();
