// Events per second of the parallel mode over the ranks of an MPI job: whole tasks of
// PARALLEL_EVENTS events, batch b on rank b mod ranks, merged on rank 0 (wall time of rank 0,
// which reports).  For each reaction, side by side: the serial run and the parallel mode on 1 and
// 2 threads of rank 0 alone (the other ranks wait), then all ranks with `threads` workers each.
// Every rank runs the same benchmarks, with a fixed number of iterations, so that the ranks take
// part in the same tasks.
//
//   cmake -S . -B build-bench -DVELMO_BENCH=ON -DVELMO_MPI=ON -DVELMO_TESTS=OFF
//   cmake --build build-bench && mpirun -np 2 build-bench/velmo_mpi_bench
#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

#include "bench/reactions.hpp"
#include "event/cascad.hpp"
#include "execution/batches.hpp"
#include "execution/cluster.hpp"
#include "execution/mpi/mpi_job.hpp"

namespace velmo {
namespace {

constexpr int ITERATIONS = 5;  // tasks of each benchmark

// Argument: worker threads on each rank.
void mpi_events(benchmark::State& state, Reaction r, Cluster& job) {
  Prepared p(r, PARALLEL_EVENTS, false, static_cast<int>(state.range(0)));
  p.ctx->mode.cluster = &job;
  for (auto _ : state) {
    state.PauseTiming();
    p.restart();
    state.ResumeTiming();
    if (job.rank() != 0) job.await_task();
    run_events_parallel(*p.ctx, CASCAD);
  }
  state.SetItemsProcessed(state.iterations() * PARALLEL_EVENTS);
  state.counters["ranks"] = job.ranks();
}

// The ranks other than 0 report nothing.
class Silent : public benchmark::BenchmarkReporter {
 public:
  bool ReportContext(const Context&) override { return true; }
  void ReportRuns(const std::vector<Run>&) override {}
};

}  // namespace
}  // namespace velmo

int main(int argc, char** argv) {
  velmo::MpiSession mpi(argc, argv);
  benchmark::Initialize(&argc, argv);
  velmo::MpiTransport transport;
  velmo::Cluster cluster(transport);
  const std::pair<const char*, velmo::Reaction> reactions[] = {
      {"n_Fe56_14MeV", velmo::N_FE56_14},
      {"p_Fe56_100MeV", velmo::P_FE56_100},
      {"p_Pb208_200MeV", velmo::P_PB208_200},
      {"alpha_Al27_100MeV", velmo::A_AL27_100}};
  const bool root = transport.rank() == 0;
  // Rank 0 alone runs `task`; the other ranks go through the same iterations doing nothing.
  auto on_rank_0 = [root](void (*task)(benchmark::State&, velmo::Reaction), velmo::Reaction r) {
    return [root, task, r](benchmark::State& state) {
      if (root) {
        task(state, r);
        return;
      }
      for (auto _ : state) {
      }
    };
  };
  // Whole tasks, a fixed number on every rank.
  auto tasks = [](benchmark::internal::Benchmark* b) {
    b->Iterations(velmo::ITERATIONS)->UseRealTime()->Unit(benchmark::kMillisecond);
  };
  for (const auto& [name, r] : reactions) {
    const std::string n = name;
    tasks(benchmark::RegisterBenchmark(("serial_task/" + n).c_str(),
                                       on_rank_0(velmo::serial_task, r)));
    tasks(benchmark::RegisterBenchmark(("parallel_events/" + n).c_str(),
                                       on_rank_0(velmo::parallel_events, r))
              ->Arg(1)
              ->Arg(2));
    tasks(benchmark::RegisterBenchmark(("mpi_events/" + n).c_str(), [&cluster, r = r](
                                                                        benchmark::State& state) {
            velmo::mpi_events(state, r, cluster);
          })->Arg(1));
  }
  if (root) {
    benchmark::RunSpecifiedBenchmarks();
    cluster.finish(0);
  } else {
    velmo::Silent silent;
    benchmark::RunSpecifiedBenchmarks(&silent);
    try {
      cluster.await_task();
    } catch (const velmo::RunFinished&) {
    }
  }
  benchmark::Shutdown();
  return 0;
}
