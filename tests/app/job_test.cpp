// A job over several ranks, here threads that pass messages: the same files as one process, a
// stop or a refusal ends every rank with the same status, and a batch travels whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/command_line.hpp"
#include "app/deck.hpp"
#include "app/driver.hpp"
#include "event/cascad.hpp"
#include "execution/batch_codec.hpp"
#include "execution/batches.hpp"
#include "execution/cluster.hpp"
#include "support/job_runs.hpp"
#include "support/run_files.hpp"
#include "support/scripted_event.hpp"
#include "support/temp_dir.hpp"
#include "support/thread_job.hpp"

namespace velmo {
namespace {

namespace fs = std::filesystem;
using namespace velmo::testing;

// The deck run by a job of `ranks` ranks with `threads` workers each.
Outcome job(const std::string& deck, int ranks, int threads, EventRoutine event = CASCAD) {
  TempDir dir;
  dir.write("velmo.dat", deck);
  ThreadJob messages(ranks);
  std::vector<int> status(static_cast<std::size_t>(ranks), -1);
  std::vector<std::string> failure(static_cast<std::size_t>(ranks));
  std::ostringstream console;
  std::vector<std::thread> threads_of_ranks;
  for (int r = 0; r < ranks; ++r)
    threads_of_ranks.emplace_back([&, r] {
      std::ostringstream nowhere;
      Cluster cluster(messages.rank(r));
      try {
        status[static_cast<std::size_t>(r)] = run_velmo(
            parallel_options(dir.path(), threads), r == 0 ? console : nowhere, &cluster, event);
      } catch (const std::exception& e) {
        failure[static_cast<std::size_t>(r)] = e.what();
      }
    });
  for (auto& t : threads_of_ranks) t.join();
  for (int r = 0; r < ranks; ++r)
    EXPECT_EQ(failure[static_cast<std::size_t>(r)], "") << "rank " << r;
  EXPECT_TRUE(messages.all_delivered());
  return {folder_files(dir.path(), console.str()), status};
}

TEST(Job, RanksWriteTheFilesOfOneProcess) {
  const auto decks = example_decks();
  for (const auto& [name, deck] : decks) {
    SCOPED_TRACE(name);
    const Outcome one = single(deck);
    ASSERT_EQ(one.status, same_status(0, 1));
    const Outcome two = job(deck, 2, 1);
    EXPECT_EQ(two.status, same_status(0, 2));
    EXPECT_EQ(two.files, one.files);
    if (name == "p-fe56-3energies") {  // three tasks
      const Outcome three = job(deck, 3, 2);
      EXPECT_EQ(three.status, same_status(0, 3));
      EXPECT_EQ(three.files, one.files);
    }
  }
  EXPECT_GE(decks.size(), 5u);
}

// The stop falls in batch 4: on rank 1 of 3, on rank 3 of 4 and on rank 0 of 1 or 3; the others
// have run ahead and are cancelled.
TEST(Job, AStopInAnEventOnAnyRankEndsEveryRankAsOneProcessEnds) {
  const Outcome one = single(SCRIPTED_DECK, scripted_event);
  ASSERT_EQ(one.status, same_status(EXIT_STOP, 1));
  for (const auto& [ranks, threads] : {std::pair{2, 1}, {3, 2}, {4, 1}}) {
    SCOPED_TRACE(std::to_string(ranks) + " ranks");
    const Outcome many = job(SCRIPTED_DECK, ranks, threads, scripted_event);
    EXPECT_EQ(many.status, same_status(EXIT_STOP, ranks));
    EXPECT_EQ(many.files, one.files);
  }
}

// The task's overflows count over the batches of every rank (rank 0 runs the batch that reaches
// the limit again from the task's counts).
TEST(Job, TheTasksOverflowsStopEveryRankAsOneProcessStops) {
  const Outcome one = single(OVERFLOW_DECK, overflowing_event);
  ASSERT_EQ(one.status, same_status(EXIT_STOP, 1));
  const Outcome two = job(OVERFLOW_DECK, 2, 1, overflowing_event);
  EXPECT_EQ(two.status, same_status(EXIT_STOP, 2));
  EXPECT_EQ(two.files, one.files);
}

// Refusals before the run begins, in the header, and in a later task group: every rank ends with
// the status of one process, and rank 0 writes what one process writes.
TEST(Job, ARefusedDeckEndsEveryRank) {
  for (const auto& c : refused_decks()) {
    SCOPED_TRACE(c.what);
    const Outcome one = single(c.deck);
    ASSERT_EQ(one.status, same_status(EXIT_STOP, 1));
    const Outcome two = job(c.deck, 2, 1);
    EXPECT_EQ(two.status, same_status(EXIT_STOP, 2));
    EXPECT_EQ(two.files, one.files);
  }
}

// Whatever ends rank 0's program before the run begins (a refused command line, --help, --check,
// a folder held by another run), its finish ends the other ranks, waiting for the start, with its
// status; the first finish counts.
TEST(Job, RankZeroEndsTheOtherRanksBeforeTheRunBegins) {
  for (const int status : {EXIT_NORMAL, EXIT_STOP, EXIT_FOLDER_BUSY, EXIT_USAGE}) {
    SCOPED_TRACE(status);
    ThreadJob messages(3);
    std::vector<int> got(3, -1);
    std::vector<std::thread> others;
    for (int r = 1; r < 3; ++r)
      others.emplace_back([&, r] {
        Cluster cluster(messages.rank(r));
        got[static_cast<std::size_t>(r)] = follow_run(cluster, CASCAD);
      });
    Cluster root(messages.rank(0));
    root.finish(status);
    root.finish(EXIT_INTERNAL);
    for (auto& t : others) t.join();
    EXPECT_EQ(got, (std::vector<int>{-1, status, status}));
    EXPECT_TRUE(messages.all_delivered());
  }
}

TEST(Job, ABatchTravelsWhole) {
  // A batch of a real task, its bytes read back and merged: the task's tallies are the same as
  // those merged from the batch itself.
  std::ostringstream console;
  RunContext task(console);
  task.out.attach_all(console);
  task.mode.parallel = true;
  task.deck = InputUnit("velmo.dat",
                        "bt\nBatch\n1 1 1 0 1 10\n0.05 8.0 0.2 4 1\n3000\n"
                        "2 26. 56.\n100.0\n");
  task.params.JOBNAM = read_job_name(task.deck);
  read_header(task.deck, task.params, task.fixed, task.console(), task.iout(), task.iout2());
  read_task_group(task.deck, task.params);
  prepare_task(task);
  task.params.KHIST = task.params.KHIST0;
  BatchWorker worker(task);
  BatchResult batch;
  worker.run(1, CASCAD, batch);
  ASSERT_GT(batch.tallies->res.KN, 3);
  std::string bytes;
  pack_batch(batch, bytes);
  BatchResult back;
  unpack_batch(bytes, back);
  EXPECT_EQ(back.batch, 1);
  for (int k = 0; k < CAPTURED_UNITS; ++k) EXPECT_EQ(back.text[k], batch.text[k]);
  EXPECT_FALSE(back.stop);
  std::string again;
  pack_batch(back, again);
  EXPECT_EQ(again, bytes);

  std::ostringstream other_console;
  RunContext direct(other_console), travelled(other_console);
  for (RunContext* c : {&direct, &travelled}) {
    static_cast<TaskData&>(*c) = task;
    static_cast<WorkerState&>(*c) = task;
  }
  merge_batch(direct, *batch.tallies);
  merge_batch(travelled, *back.tallies);
  BatchResult d, t;
  d.tallies = std::make_unique<WorkerState>(direct);
  t.tallies = std::make_unique<WorkerState>(travelled);
  std::string db, tb;
  pack_batch(d, db);
  pack_batch(t, tb);
  EXPECT_EQ(db, tb);
  EXPECT_GT(travelled.res.YRES(26, 55), 0);

  // A stop travels as a stop with its message; cut or padded bytes are refused.
  batch.stop = std::make_exception_ptr(RunStop("scripted stop"));
  bytes.clear();
  pack_batch(batch, bytes);
  unpack_batch(bytes, back);
  ASSERT_TRUE(back.stop);
  EXPECT_THROW(std::rethrow_exception(back.stop), RunStop);
  for (std::size_t cut = 0; cut < bytes.size(); cut += 1 + cut / 3)
    EXPECT_THROW(unpack_batch(std::string_view(bytes).substr(0, cut), back), std::runtime_error)
        << cut;
  EXPECT_THROW(unpack_batch(bytes + "x", back), std::runtime_error);
}

}  // namespace
}  // namespace velmo
