// velmo [OPTIONS] [DIR]: reads DIR/velmo.dat (DIR defaults to the working directory) and writes
// the job's output files there.  Built with VELMO_MPI, every process of an MPI job runs this
// program: rank 0 reads the deck and writes the files, the other ranks run their share of the
// batches (`mpirun -np R velmo --threads N DIR`).
#include <exception>
#include <iostream>
#include <sstream>
#include <string>

#include "cascade/cascad.hpp"
#include "parallel/batches.hpp"
#include "parallel/cluster.hpp"
#include "run/check.hpp"
#include "run/command_line.hpp"
#include "run/driver.hpp"
#include "run/stop_signals.hpp"
#ifdef VELMO_MPI
#include "parallel/mpi/mpi_job.hpp"
#endif

namespace {

// The program on one rank of `transport` (null: a single process).
int run(int argc, char** argv, velmo::Transport* transport) {
  const bool root = transport == nullptr || transport->rank() == 0;
  const int ranks = transport == nullptr ? 1 : transport->size();
  velmo::RunOptions options;
  std::ostringstream unsaid;  // the other ranks parse the same line; rank 0 speaks for them
  if (auto status = velmo::parse_command_line(argc, argv, options, root ? std::cout : unsaid,
                                              root ? std::cerr : unsaid, root))
    return *status;
  if (ranks > 1 && !options.threads) {
    if (root)
      std::cerr << "velmo: a run over " << ranks
                << " MPI ranks runs in the parallel mode: give --threads N (N worker threads on "
                   "each rank; 0: one per core)\n";
    return velmo::EXIT_USAGE;
  }
  if (options.check) return root ? velmo::check_deck(options.dir, std::cout) : 0;
  if (options.threads && *options.threads > velmo::cores_allowed())
    std::cerr << "velmo"
              << (ranks > 1 ? " (rank " + std::to_string(transport->rank()) + ")" : std::string())
              << ": " << *options.threads << " worker threads share the "
              << velmo::cores_allowed() << " core(s) this process may use"
              << (ranks > 1 ? " (mpirun binds each rank to a core unless given --bind-to none)\n"
                            : "\n");
  if (ranks == 1) return velmo::run_velmo(options, std::cout);
  velmo::Cluster cluster(*transport);
  if (root) return velmo::run_velmo(options, std::cout, &cluster, velmo::CASCAD);
  // SIGINT and SIGTERM reach every rank of a job; rank 0 decides how the run ends.
  const velmo::StopSignals signals;
  return velmo::run_velmo(options, std::cout, &cluster, velmo::CASCAD);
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
    try {
      return run(argc, argv, &transport);
    } catch (const std::exception& e) {
      std::cout.flush();
      std::cerr << "velmo: internal error on rank " << transport.rank() << ": " << e.what()
                << '\n';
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
