/*
 * Runs a task's events in batches of BATCH_EVENTS on worker threads and merges them into the task
 * context in batch order. Each BatchWorker holds its own copy of the context, resets its tallies
 * for each batch and returns them, with its captured output, in a BatchResult. run_events_parallel
 * hands out batches and collects them through a ring of slots guarded by one mutex and condition
 * variable.
 */
#include "run/parallel.hpp"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "cascade/massiv.hpp"
#include "run/errors.hpp"
#include "run/stop_signals.hpp"

namespace velmo {
using namespace velmo::literals;

namespace {

template <class Table>
void add_table(Table& into, const Table& from) {
  // Adds element by element over the size of into, so from must be at least as long.
  for (std::size_t k = 0; k < into.v.size(); ++k) into.v[k] += from.v[k];
}

void add_row(FinalState& into, const FinalState& from) {
  into.NCN += from.NCN;
  into.NCP += from.NCP;
  into.NED += from.NED;
  into.NET += from.NET;
  into.NEH += from.NEH;
  into.NTA += from.NTA;
  into.NTN += from.NTN;
  into.NTP += from.NTP;
  into.NCA += from.NCA;
  into.NEV += from.NEV;
  into.DSUM += from.DSUM;
}

// The final-state rows of a batch, in the order they first appeared in it: a row already in the
// task's table adds its events, a new one is appended (so the task's rows stay in the order of
// their first events).  With IREAC = 0 the one row holds sums.
void merge_final_states(ResidualTables& into, const ResidualTables& from, bool one_row) {
  if (one_row) {
    // A batch with no row leaves the task's sum row unchanged.
    if (from.KN == 0) return;
    add_row(into.MASOUT(1), from.MASOUT(1));
    into.KN = 1;
    return;
  }
  for (int i = 1; i <= from.KN; ++i) {
    const FinalState& row = from.MASOUT(i);
    int found = 0;
    for (int j = 1; j <= into.KN && found == 0; ++j)
      if (same_final_state(into.MASOUT(j), row)) found = j;
    if (found != 0) {
      // Only NEV and DSUM add up in a matched row; its other fields keep the values first stored.
      into.MASOUT(found).NEV += row.NEV;
      into.MASOUT(found).DSUM += row.DSUM;
      continue;
    }
    if (into.KN + 1 > into.MASOUT.rows()) into.MASOUT.grow();
    into.MASOUT(++into.KN) = row;
  }
}

}  // namespace

// Capture index 0 is the console (unit 6); index k from 1 is UNITS[k - 1], so k = 2 gives unit 71.
int captured_unit(int k) { return k == 0 ? 6 : OutputFiles::UNITS[k - 1]; }

void merge_batch(RunContext& task, const WorkerState& b) {
  task.driver.NREJ += b.driver.NREJ;
  task.driver.NOVRUN += b.driver.NOVRUN;
  task.counters.NDIMAT += b.counters.NDIMAT;
  task.casc.REFLTOT += b.casc.REFLTOT;
  task.casc.NTRANS += b.casc.NTRANS;
  task.coll.NPDTST += b.coll.NPDTST;
  task.coll.NPDOVL += b.coll.NPDOVL;
  task.coll.PAULI += b.coll.PAULI;
  task.coll.LIMIT += b.coll.LIMIT;
  add_table(task.res.YRES, b.res.YRES);
  add_table(task.res.HREC, b.res.HREC);
  add_table(task.res.NSELCT, b.res.NSELCT);
  merge_final_states(task.res, b.res, task.params.IREAC == 0);
  add_table(task.tally.SPPRE, b.tally.SPPRE);
  add_table(task.tally.SPEQ, b.tally.SPEQ);
  add_table(task.tally.SPWIN, b.tally.SPWIN);
  add_table(task.tally.ANWIN, b.tally.ANWIN);
  task.tally.NOVERE += b.tally.NOVERE;
  task.tally.NOVERA += b.tally.NOVERA;
  task.evapc.NEVAP += b.evapc.NEVAP;
  task.evapc.EXCSUM += b.evapc.EXCSUM;
  task.rng.draws += b.rng.draws;
}

// The console writes to sinks_[0] and the nine file units to sinks_[1..9]. Counters restart at
// zero except events_done, so event numbers continue over the run.
BatchWorker::BatchWorker(const RunContext& task) : ctx_(std::make_unique<RunContext>(sinks_[0])) {
  std::ostream* const sinks[CAPTURED_UNITS] = {&sinks_[0], &sinks_[1], &sinks_[2], &sinks_[3],
                                               &sinks_[4], &sinks_[5], &sinks_[6], &sinks_[7],
                                               &sinks_[8], &sinks_[9]};
  ctx_->out.capture(sinks);
  static_cast<TaskData&>(*ctx_) = task;
  static_cast<WorkerState&>(*ctx_) = task;
  ctx_->mode = task.mode;
  ctx_->counters = RunCounters{};
  ctx_->counters.events_done = task.counters.events_done;
}

void BatchWorker::run(int b, EventRoutine event, BatchResult& out) {
  RunContext& w = *ctx_;
  const RunParams& p = w.params;
  reset_tallies(w);
  w.counters.NDIMAT = 0;
  w.rng = Rng{};
  const int first = b * BATCH_EVENTS + 1;
  const int last = std::min(p.KHIST, first + BATCH_EVENTS - 1);
  // Starts from the block of the event before the batch, so progress lines come at the same events
  // as in a serial run: first = 1001 gives block 2, and event 1001 prints nothing.
  int last_block = first == 1 ? -1 : (first - 1) / 500;
  out.batch = b;
  out.stop = nullptr;
  for (int i = first; i <= last; ++i) {
    if (p.IPROGR == 1 && i / 500 != last_block) {
      last_block = i / 500;
      w.console().write("(1X,'******* EVENT ',I6)"_f, i);
    }
    // The stream restarts for each event from the seed and the event's number over the run,
    // events_done plus i - 1.
    w.rng.start_event(w.mode.seed, w.counters.events_done + static_cast<std::uint64_t>(i - 1));
    const std::uint64_t drawn = w.rng.draws;
    int status = EVENT_DONE;
    // Any exception ends the batch at this event; running out of memory is reported with the table
    // size and turned into a RunStop.
    try {
      status = event(w);
    } catch (const std::bad_alloc&) {
      const std::string text = " ERROR: out of memory in event " + std::to_string(i) +
                               " (the final-state table holds " + std::to_string(w.res.KN) +
                               " rows)";
      w.console().line(text);
      w.iout().line(text);
      out.stop = std::make_exception_ptr(RunStop("out of memory"));
      break;
    } catch (...) {
      out.stop = std::current_exception();
      break;
    }
    // An event that draws more than EVENT_STRIDE numbers is counted in NOVRUN.
    if (w.rng.draws - drawn > EVENT_STRIDE) ++w.driver.NOVRUN;
    if (status != EVENT_DONE) ++w.driver.NREJ;
  }
  // The captured text moves into the result, and the sinks are emptied for the next batch.
  for (int k = 0; k < CAPTURED_UNITS; ++k) {
    out.text[k] = sinks_[k].str();
    sinks_[k].str(std::string());
  }
  if (!out.tallies) out.tallies = std::make_unique<WorkerState>();
  *out.tallies = w;
}

int worker_threads_default() {
  const unsigned n = std::thread::hardware_concurrency();
  // hardware_concurrency returns 0 when the count is unknown; one thread is used then.
  return n == 0 ? 1 : static_cast<int>(n);
}

void run_events_parallel(RunContext& ctx, EventRoutine event) {
  RunParams& p = ctx.params;
  p.KHIST = p.KHIST0;
  // Rounds up: KHIST = 2 BATCH_EVENTS + 1 gives 3 batches, the last holding one event.
  const int batches = (p.KHIST + BATCH_EVENTS - 1) / BATCH_EVENTS;
  ctx.progress.start_task(p.T0, p.KHIST);
  if (batches == 0) {
    ctx.stats.finish_task(ctx, p.KHIST);
    ctx.progress.finish_task();
    return;
  }
  const int nthreads = std::max(1, std::min(ctx.mode.threads, batches));
  // Batches are handed out in order and merged in order; a worker may run ahead of the merge by
  // a window of batches, whose results wait in their slots.
  const int window = 2 * nthreads + 2;
  std::mutex m;
  std::condition_variable cv;
  int next = 0, merged = 0, stop_at = batches;
  bool cancel = false;
  // Batch b lives in slot b % window, and a worker takes b only while b < merged + window, so no
  // two unmerged batches share a slot; 4 threads give a window of 10.
  std::vector<std::unique_ptr<BatchResult>> slots(static_cast<std::size_t>(window));
  std::vector<std::unique_ptr<BatchResult>> spare;  // results handed back for reuse

  auto work = [&](BatchWorker& worker) {
    for (;;) {
      std::unique_ptr<BatchResult> result;
      int b = 0;
      {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return cancel || next >= stop_at || next < merged + window; });
        if (cancel || next >= stop_at) return;
        b = next++;
        if (!spare.empty()) {
          result = std::move(spare.back());
          spare.pop_back();
        }
      }
      if (!result) result = std::make_unique<BatchResult>();
      worker.run(b, event, *result);
      {
        std::lock_guard lock(m);
        // A failed batch lowers stop_at to b + 1, so no later batch is handed out; earlier batches
        // are still merged before the failure is rethrown.
        if (result->stop) stop_at = std::min(stop_at, b + 1);
        slots[static_cast<std::size_t>(b % window)] = std::move(result);
      }
      cv.notify_all();
    }
  };

  std::vector<std::unique_ptr<BatchWorker>> workers;
  for (int t = 0; t < nthreads; ++t) workers.push_back(std::make_unique<BatchWorker>(ctx));
  std::vector<std::thread> threads;
  // Its destructor cancels and joins every thread on any exit, including the throws below. Being
  // declared after the state the threads use, it runs before that state is destroyed.
  struct Joiner {
    std::mutex& m;
    std::condition_variable& cv;
    bool& cancel;
    std::vector<std::thread>& threads;
    ~Joiner() {
      {
        std::lock_guard lock(m);
        cancel = true;
      }
      cv.notify_all();
      for (auto& t : threads) t.join();
    }
  } joiner{m, cv, cancel, threads};
  for (int t = 0; t < nthreads; ++t) threads.emplace_back(work, std::ref(*workers[t]));

  for (int b = 0; b < batches; ++b) {
    // SIGINT and SIGTERM end the run between two batches (the workers are stopped and joined).
    if (const int sig = pending_stop_signal(); sig != 0)
      throw Interrupted(sig, ctx.driver.task, static_cast<long long>(b) * BATCH_EVENTS + 1);
    std::unique_ptr<BatchResult> result;
    {
      std::unique_lock lock(m);
      auto& slot = slots[static_cast<std::size_t>(b % window)];
      cv.wait(lock, [&] { return slot && slot->batch == b; });
      result = std::move(slot);
    }
    // The batch's text is written before a failure is rethrown, so its messages reach the files.
    for (int k = 0; k < CAPTURED_UNITS; ++k) ctx.out.append(captured_unit(k), result->text[k]);
    if (result->stop) std::rethrow_exception(result->stop);
    merge_batch(ctx, *result->tallies);
    // The uncertainties see the task's tallies grow batch by batch, as in a serial run.
    const int last = std::min(p.KHIST, (b + 1) * BATCH_EVENTS);
    if (ctx.stats.after_event(ctx, last)) ctx.progress.update(last);
    {
      std::lock_guard lock(m);
      merged = b + 1;
      // The merged result goes back to spare, where a worker reuses its storage.
      spare.push_back(std::move(result));
    }
    cv.notify_all();
  }
  ctx.stats.finish_task(ctx, p.KHIST);
  ctx.progress.finish_task();
}

}  // namespace velmo
