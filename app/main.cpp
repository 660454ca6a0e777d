// velmo [OPTIONS] [DIR]: reads DIR/velmo.dat (DIR defaults to the working directory) and writes
// the job's output files there.  Built with VELMO_MPI, every process of an MPI job runs this
// program: rank 0 reads the command line and the deck and writes the files, the other ranks run
// their share of the batches (`mpirun -np R velmo --threads N DIR`).  Whichever way rank 0's
// program ends, every rank ends with its status.
#include <exception>
#include <iostream>

#include "app/check.hpp"
#include "app/command_line.hpp"
#include "app/driver.hpp"
#include "event/cascad.hpp"
#include "execution/batches.hpp"
#include "execution/cluster.hpp"
#include "execution/stop_signals.hpp"
#ifdef VELMO_MPI
#include "execution/mpi/mpi_job.hpp"
#endif

namespace {

// The program on one rank of `cluster` (null: a single process).  On rank 0 the caller ends the
// other ranks with the status returned.
int run(int argc, char** argv, velmo::Cluster* cluster) {
  if (cluster != nullptr && cluster->rank() != 0) {
    // SIGINT and SIGTERM reach every rank of a job; this rank passes them on to rank 0.
    const velmo::StopSignals signals;
    return velmo::follow_run(*cluster, velmo::CASCAD);
  }
  const int ranks = cluster == nullptr ? 1 : cluster->ranks();
  velmo::RunOptions options;
  if (auto status = velmo::parse_command_line(argc, argv, options, std::cout, std::cerr))
    return *status;
  if (options.check) {
    const int status = velmo::check_deck(
        options.dir, std::cout, options.target ? &*options.target : nullptr, options.model);
    // Its account is all it gives: when the console cannot take it, that is the outcome.
    std::cout.flush();
    if (!std::cout) {
      std::cerr << "velmo: ERROR: the console cannot be written: the account of --check is lost\n";
      return velmo::EXIT_OUTPUT_FAILED;
    }
    return status;
  }
  if (ranks > 1 && !options.threads) {
    std::cerr << "velmo: a run over " << ranks
              << " MPI ranks runs in the parallel mode: give --threads N (N worker threads on "
                 "each rank; 0: one per core)\n";
    return velmo::EXIT_USAGE;
  }
  if (options.threads) std::cerr << velmo::crowded_cores_note(*options.threads, 0, ranks);
  if (ranks == 1) return velmo::run_velmo(options, std::cout);
  return velmo::run_velmo(options, std::cout, cluster, velmo::CASCAD);
}

// The program as a single process.
int run_alone(int argc, char** argv) {
  try {
    return run(argc, argv, nullptr);
  } catch (const std::exception& e) {
    std::cout.flush();
    std::cerr << "velmo: internal error: " << e.what() << '\n';
    return velmo::EXIT_INTERNAL;
  }
}

}  // namespace

int main(int argc, char** argv) {
#ifdef VELMO_MPI
  // Started without mpirun or srun, the program is a single process and leaves MPI alone.
  if (!velmo::MpiSession::launched()) return run_alone(argc, argv);
  try {
    velmo::MpiSession mpi(argc, argv);
    velmo::MpiTransport transport;
    velmo::Cluster cluster(transport);
    try {
      const int status = run(argc, argv, &cluster);
      cluster.finish(status);
      return status;
    } catch (const std::exception& e) {
      std::cout.flush();
      std::cerr << "velmo: internal error on rank " << transport.rank() << ": " << e.what() << '\n';
      if (transport.size() > 1) velmo::MpiSession::abort(velmo::EXIT_INTERNAL);
      return velmo::EXIT_INTERNAL;
    }
  } catch (const std::exception& e) {
    std::cerr << "velmo: internal error: " << e.what() << '\n';
    return velmo::EXIT_INTERNAL;
  }
#else
  return run_alone(argc, argv);
#endif
}
