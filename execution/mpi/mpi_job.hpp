// The ranks of an MPI job as the transport of a run over several processes (the build option
// VELMO_MPI).  Only the thread that called MpiSession's constructor makes MPI calls.
#pragma once

#include <list>
#include <string>

#include <mpi.h>

#include "execution/cluster.hpp"

namespace velmo {

// MPI from start to end of the program.
class MpiSession {
 public:
  MpiSession(int& argc, char**& argv);
  ~MpiSession();
  MpiSession(const MpiSession&) = delete;
  MpiSession& operator=(const MpiSession&) = delete;
  // The process was started by an MPI launcher (mpirun, mpiexec, srun): its environment names
  // the job.
  static bool launched();
  // Ends every process of the job with `status` (a failure that leaves the ranks out of step).
  [[noreturn]] static void abort(int status);
};

class MpiTransport : public Transport {
 public:
  MpiTransport();  // the ranks of MPI_COMM_WORLD, on a communicator of their own
  ~MpiTransport() override;
  MpiTransport(const MpiTransport&) = delete;
  MpiTransport& operator=(const MpiTransport&) = delete;

  int rank() const override { return rank_; }
  int size() const override { return size_; }
  void post(int to, const std::string& bytes) override;
  void complete_posts() override;
  void send_to_root(const std::string& bytes) override;
  void receive(int from, std::string& bytes) override;
  bool waiting(int from) override;

 private:
  struct Posted {
    std::string bytes;
    MPI_Request request;
  };
  MPI_Comm comm_;
  int rank_ = 0, size_ = 1;
  std::list<Posted> posted_;
};

}  // namespace velmo
