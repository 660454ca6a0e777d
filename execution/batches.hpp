// The parallel mode: the events of a task run in batches of a fixed size on worker threads, and
// across the ranks of a job (execution/cluster.hpp).
//
// Every event has its own random stream (see base/random.hpp), so an event's numbers do not
// depend on which worker runs it or when.  Each batch starts from zeroed tallies (reset_tallies)
// and the batches are merged into the task's tallies in batch order (merge_batch), so the output
// files are the same for any number of workers and ranks.  The lines an event writes (progress
// lines and the diagnostics of the routines) are kept with its batch and written when the batch
// is merged.  A stop raised inside an event ends the batch; the stop of the lowest-numbered batch
// ends the run, after the lines of the events before it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "cascade/massiv.hpp"
#include "event/cascad.hpp"
#include "execution/context.hpp"
#include "execution/events.hpp"
#include "execution/workers.hpp"

namespace velmo {

// Events of a batch (the last batch of a task may be shorter).  Fixed: the files do not depend
// on the number of workers.
inline constexpr int BATCH_EVENTS = 1000;

// Units whose lines a batch keeps: the console, then OutputFiles::UNITS.
inline constexpr int CAPTURED_UNITS = 1 + OutputFiles::NFILES;
int captured_unit(int k);

// What one batch adds to its task.
struct BatchResult {
  int batch = 0;                         // 0-based batch number in the task
  std::unique_ptr<WorkerState> tallies;  // its tallies and counters
  std::string text[CAPTURED_UNITS];      // lines its events wrote, by unit
  std::exception_ptr stop;               // a stop (or failure) inside one of its events
};

// Adds the tallies and counters of one batch to the task's; called for the batches in order.  It
// keeps an index of the task's final-state rows, so that finding a batch's rows in the task's
// table takes the same time however many rows the task has.
class BatchMerge {
 public:
  void operator()(RunContext& task, const WorkerState& batch);

 private:
  struct KeyHash {
    std::size_t operator()(const FinalStateKey& k) const;
  };
  void merge_final_states(ResidualTables& into, const ResidualTables& from, bool one_row);

  std::unordered_map<FinalStateKey, int, KeyHash> rows_;  // row of the task's table by state
};
// The same for one batch.
void merge_batch(RunContext& task, const WorkerState& batch);

// Runs the events of batch b of the current task with its own state on the task's prepared data,
// which the workers share read-only; fills `out` (its tallies, lines and stop).
class BatchWorker {
 public:
  explicit BatchWorker(const RunContext& task);
  BatchWorker(const BatchWorker&) = delete;
  BatchWorker& operator=(const BatchWorker&) = delete;
  // With `carried`, the batch's overflow counts start from these (the task's before the batch),
  // so that the overflow stop falls on the event where a single stream of the task's events
  // reaches it.
  void run(int b, EventRoutine event, BatchResult& out, const EmissionTallies* carried = nullptr);

 private:
  std::ostringstream sinks_[CAPTURED_UNITS];
  const RunContext& task_;
  OutputFiles out_;                     // its lines, captured by unit
  std::unique_ptr<WorkerState> state_;  // its random stream, event state and tallies
  EventContext ctx_;                    // the task's data and this worker's state
};

// Worker threads that run the batches first, first + step, first + 2 step, ... (below `batches`)
// of the current task.  Batches are handed out in order; a worker may run ahead of the one who
// takes the results by a window of batches, whose results wait in their slots.  After a batch
// with a stop no later batch is started.  The destructor stops and joins the threads.
class BatchPool {
 public:
  BatchPool(const RunContext& task, EventRoutine event, int batches, int first, int step,
            int threads);
  ~BatchPool();
  BatchPool(const BatchPool&) = delete;
  BatchPool& operator=(const BatchPool&) = delete;

  // Batches of the pool.
  int count() const { return count_; }
  // The result of the pool's k-th batch (k = 0, 1, ... in turn), once it is done.
  std::unique_ptr<BatchResult> take(int k);
  // Hands the result taken last back for reuse; the workers may then run one batch further.
  void give_back(std::unique_ptr<BatchResult> result);

 private:
  void work(BatchWorker& worker);
  void stop() noexcept;

  EventRoutine event_;
  int first_, step_, count_, window_;
  std::mutex m_;
  std::condition_variable cv_;
  int next_ = 0, merged_ = 0, stop_at_;
  bool cancel_ = false;
  std::vector<std::unique_ptr<BatchResult>> slots_;
  std::vector<std::unique_ptr<BatchResult>> spare_;
  std::vector<std::unique_ptr<BatchWorker>> workers_;
  std::vector<std::thread> threads_;
};

// The events of the current task in the parallel mode on ctx.mode.threads workers (and, in a job
// of several ranks, on the other ranks too).
void run_events_parallel(RunContext& ctx, EventRoutine event);

}  // namespace velmo
