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

#include "app/driver.hpp"
#include "bench/reactions.hpp"
#include "event/cascad.hpp"
#include "execution/batch_codec.hpp"
#include "execution/batches.hpp"
#include "execution/context.hpp"

namespace velmo {
namespace {

void events(benchmark::State& state, Reaction r) {
  Prepared p(r);
  for (auto _ : state) {
    EventStatus code = CASCAD(*p.ctx);
    benchmark::DoNotOptimize(code);
    if (code == EventStatus::storage_full) {  // the final-state table is full: start the task's
                                              // tallies again
      state.PauseTiming();
      p.restart();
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
    EventStatus code = CASCAD(*p.ctx);
    benchmark::DoNotOptimize(code);
    if (code == EventStatus::storage_full) {
      state.PauseTiming();
      p.restart();
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(state.iterations());
}

void events_batched(benchmark::State& state, Reaction r) {
  Prepared p(r, static_cast<int>(state.range(0)), true);
  std::int64_t i = 0;
  for (auto _ : state) {
    EventStatus code = CASCAD(*p.ctx);
    benchmark::DoNotOptimize(code);
    p.ctx->stats.after_event(*p.ctx, ++i);
    if (code == EventStatus::storage_full) {
      state.PauseTiming();
      p.restart();
      i = 0;
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(state.iterations());
}

// What rank 0 of a job does for every batch of 1000 events it receives: read the batch from its
// bytes and merge it into the task's tallies (the residual-nuclide yields kept).  Its inverse is
// the number of batches per second one rank 0 can take, whatever the number of ranks.
void batch_merge(benchmark::State& state, Reaction r) {
  Prepared p(r, PARALLEL_EVENTS, true, 1);
  p.ctx->params.KHIST = p.ctx->params.KHIST0;
  BatchWorker worker(*p.ctx);
  BatchResult batch, back;
  worker.run(0, CASCAD, batch);
  std::string bytes;
  pack_batch(batch, bytes);
  for (auto _ : state) {
    unpack_batch(bytes, back);
    merge_batch(*p.ctx, *back.tallies);
  }
  state.counters["bytes"] = static_cast<double>(bytes.size());
  state.counters["final_states"] = batch.tallies->res.KN;
}

void task_preparation(benchmark::State& state, Reaction r) {
  Prepared p(r);
  for (auto _ : state) p.restart();
}

BENCHMARK_CAPTURE(events, n_Fe56_14MeV, N_FE56_14);
BENCHMARK_CAPTURE(events, p_Fe56_100MeV, P_FE56_100);
BENCHMARK_CAPTURE(events, p_Pb208_200MeV, P_PB208_200);
BENCHMARK_CAPTURE(events, alpha_Al27_100MeV, A_AL27_100);
BENCHMARK_CAPTURE(events, improved_n_Fe56_14MeV, improved(N_FE56_14));
BENCHMARK_CAPTURE(events, improved_p_Fe56_100MeV, improved(P_FE56_100));
BENCHMARK_CAPTURE(events, improved_p_Pb208_200MeV, improved(P_PB208_200));
BENCHMARK_CAPTURE(events, improved_alpha_Al27_100MeV, improved(A_AL27_100));
BENCHMARK_CAPTURE(events, improved_p_C12_100MeV, P_C12_100);
BENCHMARK_CAPTURE(events_library, n_Fe56_14MeV, N_FE56_14)->Arg(1000);
BENCHMARK_CAPTURE(events_batched, n_Fe56_14MeV, N_FE56_14)->Arg(200)->Arg(1000)->Arg(100000);
BENCHMARK_CAPTURE(events_library, p_Pb208_200MeV, P_PB208_200)->Arg(1000);
BENCHMARK_CAPTURE(events_batched, p_Pb208_200MeV, P_PB208_200)->Arg(200)->Arg(1000)->Arg(100000);
BENCHMARK_CAPTURE(serial_task, n_Fe56_14MeV, N_FE56_14)
    ->Iterations(5)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(serial_task, p_Fe56_100MeV, P_FE56_100)
    ->Iterations(5)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(serial_task, p_Pb208_200MeV, P_PB208_200)
    ->Iterations(5)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(serial_task, alpha_Al27_100MeV, A_AL27_100)
    ->Iterations(5)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(parallel_events, n_Fe56_14MeV, N_FE56_14)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(5)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(parallel_events, p_Fe56_100MeV, P_FE56_100)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(5)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(parallel_events, p_Pb208_200MeV, P_PB208_200)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(5)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(parallel_events, alpha_Al27_100MeV, A_AL27_100)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(5)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(batch_merge, n_Fe56_14MeV, N_FE56_14);
BENCHMARK_CAPTURE(batch_merge, p_Pb208_200MeV, P_PB208_200);
BENCHMARK_CAPTURE(task_preparation, n_Fe56_14MeV, N_FE56_14)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(task_preparation, p_Pb208_200MeV, P_PB208_200)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(task_preparation, improved_n_Fe56_14MeV, improved(N_FE56_14))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(task_preparation, improved_p_Pb208_200MeV, improved(P_PB208_200))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(task_preparation, improved_p_C12_100MeV, P_C12_100)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmo

BENCHMARK_MAIN();
