// A job over the ranks of mpirun (started as `mpirun -np 2 velmo_mpi_tests`): every test runs on
// every rank; rank 0 holds the folder and compares its files with one process's.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "execution/mpi/mpi_job.hpp"
#include "support/job_runs.hpp"
#include "support/scripted_event.hpp"
#include "support/temp_dir.hpp"

namespace velmo {
namespace {

using namespace velmo::testing;

Transport* job_ranks = nullptr;  // the ranks of the job, set by main

bool root() { return job_ranks->rank() == 0; }

// The deck run by the ranks of the job with `threads` workers each: on rank 0 its files and
// status, on the others their status.
Outcome mpi_job(const std::string& deck, int threads, EventRoutine event = CASCAD) {
  TempDir dir;
  if (root()) dir.write("velmo.dat", deck);
  std::ostringstream console;
  Cluster cluster(*job_ranks);
  const int status = run_velmo(parallel_options(dir.path(), threads), console, &cluster, event);
  Outcome o;
  o.status = {status};
  if (root()) o.files = testing::folder_files(dir.path(), console.str());
  return o;
}

TEST(MpiJob, RanksWriteTheFilesOfOneProcess) {
  ASSERT_GE(job_ranks->size(), 2);
  for (const auto& [name, deck] : example_decks()) {
    SCOPED_TRACE(name);
    const Outcome many = mpi_job(deck, 1);
    EXPECT_EQ(many.status, same_status(0, 1));
    if (root()) {
      EXPECT_EQ(many.files, single(deck).files);
    }
  }
}

TEST(MpiJob, AStopInAnEventEndsEveryRankAsOneProcessEnds) {
  const Outcome many = mpi_job(SCRIPTED_DECK, 2, scripted_event);
  EXPECT_EQ(many.status, same_status(EXIT_STOP, 1));
  if (root()) {
    EXPECT_EQ(many.files, single(SCRIPTED_DECK, scripted_event).files);
  }
}

TEST(MpiJob, ARefusedDeckEndsEveryRank) {
  for (const auto& c : refused_decks()) {
    SCOPED_TRACE(c.what);
    const Outcome many = mpi_job(c.deck, 1);
    EXPECT_EQ(many.status, same_status(EXIT_STOP, 1));
    if (root()) {
      EXPECT_EQ(many.files, single(c.deck).files);
    }
  }
}

}  // namespace
}  // namespace velmo

int main(int argc, char** argv) {
  velmo::MpiSession mpi(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  int status = 0;
  {
    velmo::MpiTransport ranks;
    velmo::job_ranks = &ranks;
    status = RUN_ALL_TESTS();
  }
  return status;
}
